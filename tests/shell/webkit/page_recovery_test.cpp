// What a window does after its web process ended: reloads within the budget, then one question
// to the player, whose answer reloads or closes.

#include "shell/webkit/page_recovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora {
namespace {

using namespace std::chrono_literals;

// Everything the window did, in order: "reload", "ask", "close".
using Log = std::vector<std::string>;

class FakeQuestion final : public ReloadQuestion {
public:
    explicit FakeQuestion(Log& log, std::function<void(ReloadChoice)>& open) : log_(log), open_(open) {}
    void ask(std::function<void(ReloadChoice)> answer) override {
        log_.push_back("ask");
        open_ = std::move(answer);
    }

private:
    Log& log_;
    std::function<void(ReloadChoice)>& open_;
};

// One step: the web process ends `at` seconds from the start, or the player answers the open
// question.
struct Step {
    enum { End, LoadAgain, Close } what;
    std::chrono::seconds at{};
};
constexpr Step end_at(int seconds) { return {Step::End, std::chrono::seconds(seconds)}; }
constexpr Step kLoadAgain{Step::LoadAgain};
constexpr Step kClose{Step::Close};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Log expected;
};

TEST(PageRecovery, ReloadsWithinTheBudgetThenAsksOnceAndDoesWhatThePlayerChose) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        std::function<void(ReloadChoice)> open;
        ReloadBudget::TimePoint now = std::chrono::steady_clock::time_point{} + 1000h;
        const ReloadBudget::TimePoint start = now;
        PageRecovery recovery(std::make_unique<FakeQuestion>(log, open),
                              {.reload = [&] { log.push_back("reload"); }, .close = [&] { log.push_back("close"); }},
                              [&] { return now; });
        for (const Step& step : c.steps) {
            if (step.what == Step::End) {
                now = start + step.at;
                recovery.web_process_ended();
                continue;
            }
            ASSERT_TRUE(open) << "no question is open to answer";
            auto answer = std::exchange(open, nullptr);
            answer(step.what == Step::Close ? ReloadChoice::Close : ReloadChoice::LoadAgain);
        }
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
}  // namespace zelvora
