// The command dispatcher: routing by exact name, argument reading before any body runs, the six
// immediate commands, and the hand-off of task commands to the task runner.

#include "app/commands/dispatcher.hpp"

#include "app/commands/command_answer.hpp"
#include "app/commands/immediate_commands.hpp"
#include "app/commands/site_pages.hpp"
#include "app/state/operation_guard.hpp"
#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

// Records how a call was answered; answers counts resolve and reject together, so a test can check
// that exactly one answer was given. It is atomic because the lifetime test's tasks answer on a
// runner thread.
class RecordingReply final : public CommandReply {
public:
    void resolve(std::string json_value) override {
        ++answers;
        value = std::move(json_value);
    }
    void reject(std::string error_text) override {
        ++answers;
        error = std::move(error_text);
    }
    // Stores the event name and its JSON payload joined by one space, the form the next-page
    // checks compare against.
    void set_event_for_next_page(std::string event, std::string json_payload) override {
        next_page_event = event + " " + json_payload;
    }
    std::atomic<int> answers{0};
    std::optional<std::string> value;
    std::optional<std::string> error;
    std::optional<std::string> next_page_event;
};

// Drops every event, because none of these tests looks at progress.
class NoEvents final : public EventSink {
public:
    void emit(std::string_view, std::string) override {}
};

class FakeBrowser final : public BrowserOpener {
public:
    // Records each URL it was asked to open, even when it then fails, so a refused section shows
    // up as an empty list.
    Status<> open(std::string_view url) override {
        opened.emplace_back(url);
        if (failure) return fail(*failure);
        return done;
    }
    std::vector<std::string> opened;
    std::optional<std::string> failure;
};

class FakeWindow final : public AppWindow {
public:
    Status<> set_content_size(int, int) override { return done; }
    Status<> centre() override { return done; }
    Result<double> scale_factor() override { return 1.0; }
    Status<> set_zoom(double) override { return done; }
    void on_scale_factor_changed(std::function<void(double)>) override {}
    Status<> show() override { return done; }
    // Only close and minimize are recorded; the other window calls succeed silently.
    Status<> close() override { return act("close"); }
    Status<> minimize() override { return act("minimize"); }

    // The action name is recorded before the throw or the failure, so a test can see the action
    // was attempted even when it fails.
    Status<> act(std::string name) {
        actions.push_back(std::move(name));
        if (throws) throw std::runtime_error("window gone");
        if (failure) return fail(*failure);
        return done;
    }
    std::vector<std::string> actions;
    std::optional<std::string> failure;
    bool throws = false;
};

// Keeps tasks until the test runs them, to show that dispatch does not wait for them.
class QueuedTaskRunner final : public TaskRunner {
public:
    // With refuse set, spawn fails without queuing the task, as a runner with no thread to give
    // would.
    Status<> spawn(std::function<void()> task) override {
        if (refuse) return fail("no threads left");
        queue.push_back(std::move(task));
        return done;
    }
    // Runs queued tasks in order on the test thread; the loop checks for emptiness each time, so a
    // task queued while another runs is run too.
    void run_all() {
        while (!queue.empty()) {
            auto task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }
    std::deque<std::function<void()>> queue;
    bool refuse = false;
};

// Builds a check result whose manifest has count sources named S0, S1 and so on, so choose_source
// accepts the indices 0 to count - 1 and nothing else.
CheckResult result_with_sources(std::size_t count) {
    CheckResult result;
    for (std::size_t i = 0; i < count; ++i) {
        result.manifest.sources.push_back(Source{"S" + std::to_string(i), "https://s" + std::to_string(i) + ".test/"});
    }
    return result;
}

class DispatcherTest : public ::testing::Test {
protected:
    // The context shares the test's state, browser and runner through shared pointers; the window
    // is not in the context but is passed with each call.
    DispatcherTest() {
        context->state = state_owner;
        context->events = std::make_shared<NoEvents>();
        context->browser = browser_owner;
        context->tasks = tasks_owner;
        context->site.origin = "https://site.test";
    }

    // Calls `name` with `arguments` (JSON text, parsed as the shell parses the page's object).
    std::shared_ptr<RecordingReply> call(std::string name, std::string_view arguments = "null") {
        // The arguments are parsed here, before dispatch, so a test always hands the dispatcher a
        // JSON value, as the shell does.
        auto reply = std::make_shared<RecordingReply>();
        dispatch_command(context, CommandCall{std::move(name), nlohmann::json::parse(arguments), reply, &window});
        return reply;
    }

    std::string answer_of(std::string name, std::string_view arguments = "null") {
        auto reply = call(std::move(name), arguments);
        EXPECT_EQ(reply->answers, 1);
        EXPECT_FALSE(reply->error) << *reply->error;
        return reply->value.value_or("<none>");
    }

    // The mirror of answer_of: exactly one answer, and it must be a rejection.
    std::string error_of(std::string name, std::string_view arguments = "null") {
        auto reply = call(std::move(name), arguments);
        EXPECT_EQ(reply->answers, 1);
        EXPECT_FALSE(reply->value) << *reply->value;
        return reply->error.value_or("<none>");
    }

    ScratchFolder scratch;
    fs::path game = scratch / "game";
    std::shared_ptr<LauncherState> state_owner =
        std::make_shared<LauncherState>(scratch / "config/game-folder.json", game);
    LauncherState& state = *state_owner;
    std::shared_ptr<FakeBrowser> browser_owner = std::make_shared<FakeBrowser>();
    FakeBrowser& browser = *browser_owner;
    FakeWindow window;
    std::shared_ptr<QueuedTaskRunner> tasks_owner = std::make_shared<QueuedTaskRunner>();
    QueuedTaskRunner& tasks = *tasks_owner;
    std::shared_ptr<CommandContext> context = std::make_shared<CommandContext>();
};

// ---- routing

TEST_F(DispatcherTest, NamesOutsideTheTableAreNotFound) {
    // Each name differs from a table name only in case, spacing or word separators, or is empty or
    // unknown; none matches, which shows that lookup is by exact name.
    const char* names[] = {"Game_Folder",   "GAME_FOLDER", "game_folder ", "Stop_Files",  "Open_site",   "",
                           "unknown",       "Check_Game",  "check_game ",  "UPDATE_GAME", "Launch_Game", "chooseFolder",
                           "Launcher_Stats"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto reply = call(name, R"({"latest":true})");
        EXPECT_EQ(reply->answers, 1);
        EXPECT_EQ(reply->error, "command " + std::string(name) + " not found");
    }
    // An unknown name reaches no body: nothing is queued and the busy flag is never taken.
    EXPECT_TRUE(tasks.queue.empty());
    EXPECT_FALSE(state.busy_flag().load());
}

// ---- argument reading

TEST_F(DispatcherTest, ABadArgumentFailsTheCallBeforeTheBodyRuns) {
    // A cached result with three sources and source 2 selected; if any body ran, the checks after
    // the loop would catch it.
    state.store_check_result(result_with_sources(3));
    state.selected_source().store(2);
    struct Case {
        std::string_view command;
        std::string_view arguments;
        std::string_view error;
    };
    // Missing keys, keys with a different case, a non-object value and values of the wrong type or
    // sign each get their own error text, and all of them name the argument and the command.
    const Case cases[] = {
        {"choose_source", "null", "argument `index` of command `choose_source` is missing"},
        {"choose_source", "{}", "argument `index` of command `choose_source` is missing"},
        {"choose_source", R"({"Index":1})", "argument `index` of command `choose_source` is missing"},
        {"choose_source", "[1]", "argument `index` of command `choose_source` is missing"},
        {"choose_source", R"({"index":-1})",
         "argument `index` of command `choose_source` is invalid: invalid value: integer `-1`, expected u64"},
        {"choose_source", R"({"index":1.5})",
         "argument `index` of command `choose_source` is invalid: invalid type: floating point `1.5`, expected u64"},
        {"choose_source", R"({"index":1.0})",
         "argument `index` of command `choose_source` is invalid: invalid type: floating point `1.0`, expected u64"},
        {"choose_source", R"({"index":"1"})",
         "argument `index` of command `choose_source` is invalid: invalid type: string \"1\", expected u64"},
        {"choose_source", R"({"index":null})",
         "argument `index` of command `choose_source` is invalid: invalid type: null, expected u64"},
        {"choose_source", R"({"index":true})",
         "argument `index` of command `choose_source` is invalid: invalid type: boolean `true`, expected u64"},
        {"window_action", "{}", "argument `action` of command `window_action` is missing"},
        {"window_action", R"({"action":1})",
         "argument `action` of command `window_action` is invalid: invalid type: integer `1`, expected a string"},
        {"window_action", R"({"action":["close"]})",
         "argument `action` of command `window_action` is invalid: invalid type: sequence, expected a string"},
        {"open_site", R"({"section":5})",
         "argument `section` of command `open_site` is invalid: invalid type: integer `5`, expected a string"},
        {"open_site", R"({"section":{"home":1}})",
         "argument `section` of command `open_site` is invalid: invalid type: map, expected a string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::string(c.arguments));
        EXPECT_EQ(error_of(std::string(c.command), c.arguments), c.error);
    }
    // Nothing changed: the selection, the window, the browser and the busy flag are all as they
    // were before the loop.
    EXPECT_EQ(state.selected_source().load(), 2u);
    EXPECT_TRUE(window.actions.empty());
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_FALSE(state.busy_flag().load());
}

TEST_F(DispatcherTest, CommandsWithoutKeysIgnoreWhateverArgumentsCome) {
    // stop_files reads no argument, so null, an empty object, an object with stray keys and an
    // array all give the same answer.
    for (const char* arguments : {"null", "{}", R"({"index":-1})", "[]"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(answer_of("stop_files", arguments), "false");
    }
}

// ---- game_folder, game_installed

TEST_F(DispatcherTest, GameFolderAnswersTheFolderAsAJsonString) {
    // The folder is answered as a JSON string, so its quotes and backslashes are escaped and
    // parsing the answer gives the folder back.
    state.set_game_folder("/games/\"L2\"\\Ігри");
    EXPECT_EQ(nlohmann::json::parse(answer_of("game_folder")), "/games/\"L2\"\\Ігри");

    // A folder name that is not UTF-8 still yields parseable JSON; the expected text shows how the
    // invalid bytes come out in the answer.
    state.set_game_folder("/games/\xFF\xC3/l2");  // not UTF-8
    EXPECT_EQ(nlohmann::json::parse(answer_of("game_folder")), "/games/\xEF\xBF\xBD\xEF\xBF\xBD/l2");
}

TEST_F(DispatcherTest, GameInstalledOnlyForAFileAtItsOwnPath) {
    const fs::path elsewhere = scratch / "elsewhere";
    write_file(elsewhere / "system/l2.exe", "client");
    struct Case {
        std::string_view name;
        std::function<void()> arrange;
        bool installed;
    };
    // Only a regular file at game/system/l2.exe, reached without following any symlink, counts as
    // installed; a folder, a link at either level or a game folder that is a file does not.
    const Case cases[] = {
        {"missing game folder", [] {}, false},
        {"folder without the client", [&] { fs::create_directories(game / "system"); }, false},
        {"l2.exe is a folder", [&] { fs::create_directories(game / "system/l2.exe"); }, false},
        {"system is a link",
         [&] {
             fs::create_directories(game);
             fs::create_directory_symlink(elsewhere / "system", game / "system");
         },
         false},
        {"l2.exe is a link to a file",
         [&] {
             fs::create_directories(game / "system");
             fs::create_symlink(elsewhere / "system/l2.exe", game / "system/l2.exe");
         },
         false},
        {"game folder is a file", [&] { write_file(game, "x"); }, false},
        {"l2.exe is a file", [&] { write_file(game / "system/l2.exe", "client"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // Each case starts with no game folder, so links and files left by an earlier case cannot
        // leak into it.
        fs::remove_all(game);
        c.arrange();
        EXPECT_EQ(answer_of("game_installed"), c.installed ? "true" : "false");
    }
}

// ---- stop_files

TEST_F(DispatcherTest, StopFilesCancelsOnlyAStoppableOperation) {
    // With nothing running, there is nothing to stop.
    EXPECT_EQ(answer_of("stop_files"), "false");
    {
        auto operation = begin_operation(state);
        ASSERT_TRUE(operation.ok());
        // True while a stoppable operation runs, and true again on a second call; stop_files only
        // requests the stop and leaves the operation running.
        EXPECT_EQ(answer_of("stop_files"), "true");
        EXPECT_EQ(answer_of("stop_files"), "true");
        EXPECT_TRUE(operation->stop_requested());
        EXPECT_TRUE(state.busy_flag().load());  // the operation itself ends and releases
    }
    EXPECT_EQ(answer_of("stop_files"), "false");
    {
        // take_busy_flag holds the flag with no stop token, so stop_files answers false and the
        // flag stays held.
        auto launch = take_busy_flag(state);
        ASSERT_TRUE(launch.ok());
        EXPECT_EQ(answer_of("stop_files"), "false");
        EXPECT_TRUE(state.busy_flag().load());
    }
}

// ---- choose_source

TEST_F(DispatcherTest, ChooseSourceAcceptsOnlyAnIndexOfTheCachedResult) {
    // With no cached result, every index is refused with the unavailable-source text.
    EXPECT_EQ(error_of("choose_source", R"({"index":0})"), "Джерело недоступне.");

    state.store_check_result(result_with_sources(3));
    struct Case {
        std::string_view arguments;
        bool accepted;
        std::uint64_t selected_after;
    };
    // The cases run in order and selected_after carries over: index 3 (one past the end) and the
    // largest u64 are refused and keep the previous choice, while each accepted index replaces it.
    const Case cases[] = {
        {R"({"index":1})", true, 1}, {R"({"index":3})", false, 1},
        {R"({"index":2})", true, 2}, {R"({"index":18446744073709551615})", false, 2},
        {R"({"index":0})", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arguments));
        if (c.accepted)
            EXPECT_EQ(answer_of("choose_source", c.arguments), "null");
        else
            EXPECT_EQ(error_of("choose_source", c.arguments), "Джерело недоступне.");
        EXPECT_EQ(state.selected_source().load(), c.selected_after);
    }

    // While an update holds the flag and applies the cached result, a choice still counts.
    {
        // An operation that holds the busy flag does not block choose_source, so the choice counts
        // for the update that will use it.
        auto update = begin_operation(state);
        ASSERT_TRUE(update.ok());
        EXPECT_EQ(answer_of("choose_source", R"({"index":1})"), "null");
        EXPECT_EQ(state.selected_source().load(), 1u);
    }

    // After a failed or stopped update no result is cached.
    state.clear_check_result();
    EXPECT_EQ(error_of("choose_source", R"({"index":0})"), "Джерело недоступне.");
    EXPECT_EQ(state.selected_source().load(), 1u);
}

// ---- window_action

TEST_F(DispatcherTest, WindowActionActsOnTheCallingWindow) {
    struct Case {
        std::string_view action;
        std::optional<std::string_view> done_as;  // nothing: refused as unknown
    };
    // Only the exact lower-case names "close" and "minimize" act; any change of case, an empty
    // name, trailing space or an unknown action is refused before the window is touched.
    const Case cases[] = {
        {"close", "close"},         {"minimize", "minimize"}, {"Close", std::nullopt},  {"MINIMIZE", std::nullopt},
        {"maximize", std::nullopt}, {"", std::nullopt},       {"close ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action));
        window.actions.clear();
        // Built with nlohmann::json so the action is quoted and escaped as the page would send it.
        const std::string arguments = nlohmann::json{{"action", c.action}}.dump();
        if (c.done_as) {
            EXPECT_EQ(answer_of("window_action", arguments), "null");
            EXPECT_EQ(window.actions, std::vector<std::string>{std::string(*c.done_as)});
        } else {
            EXPECT_EQ(error_of("window_action", arguments), "Невідома дія вікна.");
            EXPECT_TRUE(window.actions.empty());
        }
    }
}

TEST_F(DispatcherTest, WindowActionPassesTheShellsRefusalOn) {
    // The window's own failure text becomes the call's error unchanged.
    window.failure = "the window is already closed";
    EXPECT_EQ(error_of("window_action", R"({"action":"minimize"})"), "the window is already closed");

    auto reply = std::make_shared<RecordingReply>();
    // A call that comes without a window is refused with kNoCallingWindowText, and no window is
    // acted on.
    dispatch_command(context, CommandCall{"window_action", {{"action", "close"}}, reply, nullptr});
    EXPECT_EQ(reply->error, std::string(kNoCallingWindowText));
}

TEST_F(DispatcherTest, InvokeHandlerTurnsAnEscapedExceptionIntoTheCallsError) {
    window.throws = true;
    auto reply = std::make_shared<RecordingReply>();
    // invoke_handler catches the exception that act throws and turns it into an error of the form
    // "command `name` failed unexpectedly: " followed by its message.
    invoke_handler(context, CommandCall{"window_action", {{"action", "close"}}, reply, &window});
    EXPECT_EQ(reply->error, "command `window_action` failed unexpectedly: window gone");
}

// ---- open_site

TEST_F(DispatcherTest, OpenSiteOpensOnlyKnownSectionsBelowOurOrigin) {
    // Each section in SITE_PAGES opens the configured origin followed by that page's path.
    for (const SitePage& page : SITE_PAGES) {
        SCOPED_TRACE(std::string(page.section));
        browser.opened.clear();
        const std::string arguments = nlohmann::json{{"section", page.section}}.dump();
        EXPECT_EQ(answer_of("open_site", arguments), "null");
        EXPECT_EQ(browser.opened, std::vector<std::string>{"https://site.test" + std::string(page.path)});
    }
    browser.opened.clear();
    // Sections that differ in case, are empty, are unknown, try path tricks or are full URLs are
    // all refused, and the browser is never called.
    for (const char* section : {"Home", "HOME", "shop", "", "home/../x", "https://evil.test/", "/"}) {
        SCOPED_TRACE(section);
        const std::string arguments = nlohmann::json{{"section", section}}.dump();
        EXPECT_EQ(error_of("open_site", arguments), "Сторінку не знайдено.");
    }
    EXPECT_TRUE(browser.opened.empty());

    // The browser's failure text becomes the call's error unchanged.
    browser.failure = "Operation not supported";
    EXPECT_EQ(error_of("open_site", R"({"section":"news"})"), "Operation not supported");
}

// ---- task commands

class TaskDispatchTest : public DispatcherTest {
protected:
    // A stand-in for check_game: reads `latest` first, then takes the guard.
    void plug_in_check_game() {
        // Replaces the body of the table's check_game entry. bodies_run counts only bodies that
        // got past argument reading, and fail_with and throw_in_body make a body fail or throw
        // after the guard is taken.
        for (Command& command : context->commands) {
            if (command.name != "check_game") continue;
            command.run = [this](CommandContext& c, const CommandCall&,
                                 const CommandArguments& arguments) -> CommandOutcome {
                // The argument is read before the guard is taken, so a bad argument never touches
                // a running operation.
                auto latest = arguments.read_bool("latest");
                if (!latest) return command_error(latest.error());
                ++bodies_run;
                auto guard = begin_operation(*c.state);
                if (!guard) return command_error(guard.error());
                if (fail_with) return command_error(*fail_with);
                if (throw_in_body) throw std::runtime_error("bad_alloc stand-in");
                // Answers the JSON string "quick" when latest is true and null otherwise.
                return option_to_json(*latest ? std::optional<std::string>("quick") : std::nullopt);
            };
        }
    }

    int bodies_run = 0;
    std::optional<std::string> fail_with;
    bool throw_in_body = false;
};

TEST_F(TaskDispatchTest, ATaskIsHandedToTheRunnerAndAnswersWhenItRuns) {
    plug_in_check_game();
    auto reply = call("check_game", R"({"latest":true})");
    // Zero answers while the task waits in the queue shows that dispatch returned without running
    // it.
    EXPECT_EQ(reply->answers, 0);  // dispatch returned without waiting
    ASSERT_EQ(tasks.queue.size(), 1u);
    tasks.run_all();
    EXPECT_EQ(reply->value, "\"quick\"");
    EXPECT_FALSE(state.busy_flag().load());

    reply = call("check_game", R"({"latest":false})");
    tasks.run_all();
    EXPECT_EQ(reply->value, "null");

    // An error returned by the body becomes the call's error unchanged.
    fail_with = "ZELVORA_CANCELLED";
    reply = call("check_game", R"({"latest":false})");
    tasks.run_all();
    EXPECT_EQ(reply->error, "ZELVORA_CANCELLED");
    // All three calls reached the body.
    EXPECT_EQ(bodies_run, 3);
}

TEST_F(TaskDispatchTest, ATaskReadsItsArgumentsBeforeItsBodyRuns) {
    plug_in_check_game();
    struct Case {
        std::string_view arguments;
        std::string_view error;
    };
    const Case cases[] = {
        {"{}", "argument `latest` of command `check_game` is missing"},
        {R"({"latest":"true"})",
         "argument `latest` of command `check_game` is invalid: invalid type: string \"true\", expected a boolean"},
        {R"({"latest":1})",
         "argument `latest` of command `check_game` is invalid: invalid type: integer `1`, expected a boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arguments));
        auto reply = call("check_game", c.arguments);
        tasks.run_all();
        EXPECT_EQ(reply->error, std::string(c.error));
    }
    // No body ran and the flag was never taken.
    EXPECT_EQ(bodies_run, 0);
    EXPECT_FALSE(state.busy_flag().load());

    // Refused arguments leave a running operation alone.
    auto running = begin_operation(state);
    ASSERT_TRUE(running.ok());
    auto reply = call("check_game", "{}");
    tasks.run_all();
    EXPECT_EQ(reply->error, "argument `latest` of command `check_game` is missing");
    EXPECT_TRUE(state.busy_flag().load());
    EXPECT_FALSE(running->stop_requested());

    reply = call("check_game", R"({"latest":true})");
    tasks.run_all();
    EXPECT_EQ(reply->error, std::string(kBusyText));
}

TEST_F(TaskDispatchTest, ATaskThatCannotStartOrThatThrowsStillAnswers) {
    plug_in_check_game();
    // A runner that cannot start the task makes dispatch answer at once with the runner's error,
    // and nothing is queued.
    tasks.refuse = true;
    auto reply = call("check_game", R"({"latest":true})");
    EXPECT_EQ(reply->error, "no threads left");
    tasks.refuse = false;

    throw_in_body = true;
    // The body throws after taking the guard; the answer still comes, and the flag is free again
    // afterwards, so the guard was released while the exception unwound.
    reply = call("check_game", R"({"latest":true})");
    tasks.run_all();
    EXPECT_EQ(reply->error, "command `check_game` failed unexpectedly: bad_alloc stand-in");
    EXPECT_FALSE(state.busy_flag().load());
}

// The page that replaces the caller's page while a check or an update runs learns how it ended;
// a call refused because another operation runs, or for its arguments, did not run and tells it
// nothing. Other commands tell it nothing either.
TEST_F(DispatcherTest, AFileOperationThatRanLeavesItsEndForTheNextPage) {
    // update_game with no cached result fails, and the page that comes next is told the same error
    // as a patch-progress event.
    auto reply = call("update_game");
    tasks.run_all();
    EXPECT_EQ(reply->error, "Спочатку перевірте файли.");
    EXPECT_EQ(reply->next_page_event, R"(patch-progress {"phase":"error","error":"Спочатку перевірте файли."})");

    // A call refused for its arguments leaves no event for the next page.
    reply = call("check_game", "{}");
    tasks.run_all();
    EXPECT_TRUE(reply->error);
    EXPECT_FALSE(reply->next_page_event);

    // While an operation runs, check_game and update_game are refused as busy and leave no event;
    // stop_files answers true and leaves none either.
    auto running = begin_operation(state);
    ASSERT_TRUE(running.ok());
    for (const char* command : {"check_game", "update_game"}) {
        SCOPED_TRACE(command);
        reply = call(command, R"({"latest":false})");
        tasks.run_all();
        EXPECT_EQ(reply->error, std::string(kBusyText));
        EXPECT_FALSE(reply->next_page_event);
    }
    reply = call("stop_files");
    EXPECT_EQ(reply->value, "true");
    EXPECT_FALSE(reply->next_page_event);
}

// A task shares the context, and with it the state and the runner, until it has ended: the
// program letting go of them (a return from start-up, a second set-up) cuts no task short.
TEST(CommandLifetimeTest, ARunningTaskKeepsWhatItUsesAlive) {
    ScratchFolder scratch;
    // The context says when it is gone, so what the task wrote before it let go (its answer)
    // is safe to read here once that is known.
    auto context_destroyed = std::make_shared<std::promise<void>>();
    std::future<void> context_gone = context_destroyed->get_future();
    // The deleter fulfils the promise after the delete, so the test can wait for the context to be
    // gone.
    std::shared_ptr<CommandContext> context(new CommandContext, [context_destroyed](CommandContext* gone) {
        delete gone;
        context_destroyed->set_value();
    });
    context->state = std::make_shared<LauncherState>(scratch / "game-folder.json", scratch / "game");
    context->events = std::make_shared<NoEvents>();
    // A real ThreadTaskRunner, so the task runs on its own thread and can outlive the test's
    // reference to the context.
    context->tasks = std::make_shared<ThreadTaskRunner>();
    const std::weak_ptr<CommandContext> context_alive = context;
    const std::weak_ptr<LauncherState> state_alive = context->state;
    const std::weak_ptr<TaskRunner> runner_alive = context->tasks;

    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The launch_game body reports that it started, waits to be released, then answers the game
    // folder.
    for (Command& command : context->commands) {
        if (command.name != "launch_game") continue;
        command.run = [&started, released](CommandContext& c, const CommandCall&,
                                           const CommandArguments&) -> CommandOutcome {
            started.set_value();
            released.wait();
            return game_folder_command(*c.state);
        };
    }
    auto reply = std::make_shared<RecordingReply>();
    dispatch_command(context, CommandCall{"launch_game", nullptr, reply, nullptr});
    started.get_future().wait();
    // After the test drops its own reference, the context and the state stay alive, because the
    // running task still holds them.
    context.reset();
    EXPECT_FALSE(context_alive.expired());
    EXPECT_FALSE(state_alive.expired());

    release.set_value();
    // Waits up to 60 s for the context to be destroyed after the task ends; only after that are
    // the reply's fields read.
    ASSERT_EQ(context_gone.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(reply->answers, 1);
    EXPECT_EQ(reply->value, nlohmann::json((scratch / "game").string()).dump());
    // The task let go last, and the runner went with it, from the task's own thread.
    EXPECT_TRUE(context_alive.expired());
    EXPECT_TRUE(state_alive.expired());
    EXPECT_TRUE(runner_alive.expired());
}

}  // namespace
}  // namespace zelvora
