// What a window does after its web process ended: reloads within the budget, then one question
// to the player, whose answer reloads or closes. And after it hangs: the question once it has not
// responded for a few seconds on the clock, taken back when it responds again; load again ends
// the hung process, and takes nothing from the budget.

#include "shell/webkit/page_recovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

using namespace std::chrono_literals;

// Everything the window did, in order: "reload", "ask" (after ends), "ask hang", "withdraw",
// "end process", "close".
using Log = std::vector<std::string>;

// Records each ask and withdraw in the shared log and keeps the pending answer in `open`, where
// the test finds it to answer. withdraw empties it, so answering a withdrawn question fails the
// test's check.
class FakeQuestion final : public ReloadQuestion {
public:
    // Both references belong to the test and must outlive this object.
    explicit FakeQuestion(Log& log, std::function<void(ReloadChoice)>& open) : log_(log), open_(open) {}
    void ask(ReloadReason reason, std::function<void(ReloadChoice)> answer) override {
        log_.push_back(reason == ReloadReason::NotResponding ? "ask hang" : "ask");
        // A later ask replaces any answer still held.
        open_ = std::move(answer);
    }
    void withdraw() override {
        log_.push_back("withdraw");
        open_ = nullptr;
    }

private:
    Log& log_;
    std::function<void(ReloadChoice)>& open_;
};

// One step: the web process ends `at` seconds from the start, or the player answers the open
// question.
struct Step {
    // End, Hangs, Responds and Tick first set the clock to `at`; LoadAgain and Close ignore `at`
    // and answer the open question.
    enum { End, LoadAgain, Close, Hangs, Responds, Tick } what;
    std::chrono::seconds at{};
};
constexpr Step end_at(int seconds) { return {Step::End, std::chrono::seconds(seconds)}; }
// The page stops responding, responds again, or the watch ticks, `at` seconds from the start.
constexpr Step hangs_at(int seconds) { return {Step::Hangs, std::chrono::seconds(seconds)}; }
constexpr Step responds_at(int seconds) { return {Step::Responds, std::chrono::seconds(seconds)}; }
constexpr Step tick_at(int seconds) { return {Step::Tick, std::chrono::seconds(seconds)}; }
// The answer steps leave `at` at zero, since run_cases never reads it for them.
constexpr Step kLoadAgain{Step::LoadAgain};
constexpr Step kClose{Step::Close};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Log expected;
};

// Declared ahead of the tests so the case tables read first.
void run_cases(const std::vector<Case>& cases);

TEST(PageRecovery, ReloadsWithinTheBudgetThenAsksOnceAndDoesWhatThePlayerChose) {
    // The budget allows three reloads of its own within a minute. Ends at 0, 1 and 2 reload, and
    // the end at 3 asks. After load again at that point, the end at 4 asks again, because the
    // player's reload took nothing. In the last row the ends at 100, 101 and 102 reload once more,
    // since the earlier ends are over a minute old, and 103 asks.
    const std::vector<Case> cases = {
        {"three ends reload by themselves; the fourth within the minute asks",
         {end_at(0), end_at(10), end_at(20), end_at(30)},
         {"reload", "reload", "reload", "ask"}},
        {"ends while the question is open neither reload nor ask again",
         {end_at(0), end_at(1), end_at(2), end_at(3), end_at(4), end_at(5), end_at(200)},
         {"reload", "reload", "reload", "ask"}},
        {"load again reloads the page",
         {end_at(0), end_at(1), end_at(2), end_at(3), kLoadAgain},
         {"reload", "reload", "reload", "ask", "reload"}},
        {"close closes and does not reload",
         {end_at(0), end_at(1), end_at(2), end_at(3), kClose},
         {"reload", "reload", "reload", "ask", "close"}},
        {"the player's reload takes nothing from the budget: the next end within the minute asks again",
         {end_at(0), end_at(1), end_at(2), end_at(3), kLoadAgain, end_at(4), kClose},
         {"reload", "reload", "reload", "ask", "reload", "ask", "close"}},
        {"after a quiet minute ends reload by themselves again",
         {end_at(0), end_at(1), end_at(2), end_at(3), kLoadAgain, end_at(100), end_at(101), end_at(102), end_at(103)},
         {"reload", "reload", "reload", "ask", "reload", "reload", "reload", "reload", "ask"}},
    };
    run_cases(cases);
}

TEST(PageRecovery, AHungPageGetsTheQuestionAfterFiveSecondsAndItsReloadIsThePlayersChoice) {
    // A hang is asked about on the first tick at least five seconds after it started. After a hang
    // at 10, a tick at 14 asks nothing and one at 15 asks. Load again logs "end process" before
    // "reload". After an end while the hang question is open, load again only reloads, since that
    // process already ended. Three hang reloads leave the budget whole, so ends at 18, 19 and 20
    // still reload and 21 asks.
    const std::vector<Case> cases = {
        {"no answer for less than five seconds asks nothing",
         {hangs_at(10), tick_at(11), tick_at(14), responds_at(14), tick_at(30)},
         {}},
        {"five seconds without an answer ask once",
         {hangs_at(10), tick_at(14), tick_at(15), tick_at(16), tick_at(60)},
         {"ask hang"}},
        {"the clock decides, not the number of ticks",
         {hangs_at(10), tick_at(100)},
         {"ask hang"}},
        {"a page that responds again takes the question back; a new hang counts from its own start",
         {hangs_at(10), tick_at(15), responds_at(16), hangs_at(20), tick_at(24), tick_at(25)},
         {"ask hang", "withdraw", "ask hang"}},
        {"another report of the same hang keeps its start",
         {hangs_at(10), hangs_at(13), tick_at(15)},
         {"ask hang"}},
        {"load again ends the hung process and loads the page again",
         {hangs_at(10), tick_at(15), kLoadAgain, tick_at(30)},
         {"ask hang", "end process", "reload"}},
        {"close closes and neither ends the process nor reloads",
         {hangs_at(10), tick_at(15), kClose},
         {"ask hang", "close"}},
        {"hangs take nothing from the budget: three ends reload by themselves after as many hang reloads",
         {hangs_at(0), tick_at(5), kLoadAgain, hangs_at(6), tick_at(11), kLoadAgain, hangs_at(12), tick_at(17),
          kLoadAgain, end_at(18), end_at(19), end_at(20), end_at(21)},
         {"ask hang", "end process", "reload", "ask hang", "end process", "reload", "ask hang", "end process",
          "reload", "reload", "reload", "reload", "ask"}},
        {"an end while the hang question is open leaves it to the answer, which responding no longer takes back",
         {hangs_at(10), tick_at(15), end_at(16), responds_at(17), kLoadAgain},
         {"ask hang", "reload"}},
        {"an end forgets the hang: the next process is watched afresh",
         {hangs_at(10), end_at(12), tick_at(20)},
         {"reload"}},
        {"no hang is watched while the question after ends is open",
         {end_at(0), end_at(1), end_at(2), end_at(3), hangs_at(4), tick_at(20), responds_at(21), kLoadAgain},
         {"reload", "reload", "reload", "ask", "reload"}},
    };
    run_cases(cases);
}

// A test moves the reloads' clock on by minutes a reading: a hang is timed on its own clock, so
// only a page that really stays silent for five seconds gets the question.
TEST(PageRecovery, AHangIsTimedOnItsOwnClockWhenOneIsGiven) {
    Log log;
    std::function<void(ReloadChoice)> open;
    // Each reading of the reload clock moves it on by ten minutes. The hang clock stands still
    // unless the test moves it.
    ReloadBudget::TimePoint reloads = std::chrono::steady_clock::time_point{} + 1000h;
    ReloadBudget::TimePoint hangs = reloads;
    // The fourth argument is the hang clock; when one is given, hangs are timed on it alone.
    PageRecovery recovery(std::make_unique<FakeQuestion>(log, open),
                          {.reload = [&] { log.push_back("reload"); },
                           .close = [&] { log.push_back("close"); },
                           .end_web_process = [&] { log.push_back("end process"); }},
                          [&] { return reloads += 10min; }, [&] { return hangs; });
    recovery.responsiveness_changed(false);
    hangs += 4s;
    recovery.tick();
    recovery.tick();
    // Four seconds on the hang clock ask nothing, however far the reload clock has moved by then.
    EXPECT_EQ(log, Log{});
    hangs += 1s;
    recovery.tick();
    // At five seconds on the hang clock the question comes.
    EXPECT_EQ(log, Log{"ask hang"});
}

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        std::function<void(ReloadChoice)> open;
        ReloadBudget::TimePoint now = std::chrono::steady_clock::time_point{} + 1000h;
        const ReloadBudget::TimePoint start = now;
        PageRecovery recovery(std::make_unique<FakeQuestion>(log, open),
                              {.reload = [&] { log.push_back("reload"); },
                               .close = [&] { log.push_back("close"); },
                               .end_web_process = [&] { log.push_back("end process"); }},
                              [&] { return now; });
        for (const Step& step : c.steps) {
            // Timed steps move the clock to their offset from start, then report their event.
            if (step.what != Step::LoadAgain && step.what != Step::Close) {
                now = start + step.at;
                if (step.what == Step::End) recovery.web_process_ended();
                if (step.what == Step::Hangs) recovery.responsiveness_changed(false);
                if (step.what == Step::Responds) recovery.responsiveness_changed(true);
                if (step.what == Step::Tick) recovery.tick();
                continue;
            }
            // With no question open an answer step fails, and ASSERT_TRUE returns from run_cases,
            // so any later cases do not run.
            ASSERT_TRUE(open) << "no question is open to answer";
            // `open` is emptied before the answer runs, so a question asked again from inside the
            // answer keeps its new callback.
            auto answer = std::exchange(open, nullptr);
            answer(step.what == Step::Close ? ReloadChoice::Close : ReloadChoice::LoadAgain);
        }
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
}  // namespace zelvora
