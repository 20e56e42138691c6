#pragma once
// The game commands against a published client: the HTTPS test server and scratch folder of
// the update-run tests, a shared state for that folder, the page's events as they would be
// sent, and fakes for the process starter and the folder dialog.

#include "app/commands/check_game.hpp"
#include "app/commands/choose_folder.hpp"
#include "app/commands/command_context.hpp"
#include "app/commands/immediate_commands.hpp"
#include "app/commands/launch_game.hpp"
#include "app/commands/update_game.hpp"
#include "common/result/sentinels.hpp"
#include "engine/catalogue/manifest_validation.hpp"
#include "engine/update_run/update_run_fixture.hpp"
#include "support/eventually.hpp"

#include <nlohmann/json.hpp>

#include <future>
#include <mutex>
#include <thread>

namespace zelvora::testing {

// Every event the page would receive, in order; a test may act on each (on the sender's thread).
class RecordingEvents final : public EventSink {
public:
    void emit(std::string_view event, std::string json_payload) override {
        std::function<void(const nlohmann::json&)> act;
        nlohmann::json payload = nlohmann::json::parse(json_payload);
        {
            std::lock_guard lock(mutex_);
            events_.emplace_back(std::string(event), payload);
            act = hook;
        }
        if (act) act(payload);
    }
    // The payloads of "patch-progress" events.
    std::vector<nlohmann::json> progress() const {
        std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> payloads;
        for (const auto& [name, payload] : events_) {
            if (name == "patch-progress") payloads.push_back(payload);
        }
        return payloads;
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return events_.size();
    }
    void set_hook(std::function<void(const nlohmann::json&)> new_hook) {
        std::lock_guard lock(mutex_);
        hook = std::move(new_hook);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, nlohmann::json>> events_;
    std::function<void(const nlohmann::json&)> hook;
};

// A started game whose end the test decides.
class FakeGame final : public ChildProcess {
public:
    explicit FakeGame(std::shared_ptr<std::atomic<bool>> ended) : ended_(std::move(ended)) {}
    bool has_exited() override { return ended_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> ended_;
};

class FakeStarter final : public ProcessStarter {
public:
    Result<std::unique_ptr<ChildProcess>> start(const ProcessStart& start) override {
        std::lock_guard lock(mutex);
        if (failure) return fail(*failure);
        starts.push_back(start);
        games.push_back(std::make_shared<std::atomic<bool>>(false));
        return std::unique_ptr<ChildProcess>(std::make_unique<FakeGame>(games.back()));
    }
    std::size_t start_count() {
        std::lock_guard lock(mutex);
        return starts.size();
    }
    void end_game(std::size_t index) {
        std::lock_guard lock(mutex);
        games.at(index)->store(true);
    }

    std::mutex mutex;
    std::vector<ProcessStart> starts;
    std::vector<std::shared_ptr<std::atomic<bool>>> games;
    std::optional<std::string> failure;
};

// Answers with what the test queued; counts the dialogs shown. With `hold` set, each dialog
// stays open until the test releases it.
class FakePicker final : public FolderPicker {
public:
    Result<std::optional<std::filesystem::path>> choose_folder() override {
        ++shown;
        if (hold) {
            opened.set_value();
            release.get_future().wait();
        }
        return answer;
    }
    std::atomic<int> shown{0};
    Result<std::optional<std::filesystem::path>> answer = std::optional<std::filesystem::path>();
    bool hold = false;
    std::promise<void> opened;
    std::promise<void> release;
};

class GameCommandsTest : public UpdateRunTest {
protected:
    GameCommandsTest() {
        context->state = state_owner;
        context->events = events_owner;
        context->tasks = std::make_shared<InlineTaskRunner>();
        context->processes = starter_owner;
        context->folder_picker = picker_owner;
        context->site = site();
        context->check.now = [this] { return clock.now(); };
        context->update_clock = [this] { return clock.now(); };
    }

    // A client whose launch file and a few others are published with one mirror.
    std::vector<ClientFile> client() const {
        return {launch_file(),
                {"system/L2.ini", "[L2]\r\n"},
                {"maps/a.unr", pattern_bytes(70'000, 1)},
                {"maps/b.unr", pattern_bytes(90'000, 2)}};
    }
    void install(const std::vector<ClientFile>& files) {
        for (const ClientFile& file : files) write_file(at(file.path), file.content);
    }

    CommandOutcome check_game(bool latest) { return check_game_command(*context, latest); }
    CommandOutcome update_game() { return update_game_command(*context); }
    CommandOutcome launch_game() { return launch_game_command(state, *starter_owner); }
    CommandOutcome choose_folder() { return choose_folder_command(state, *picker_owner); }

    // The answer's JSON; fails the test on an error.
    static nlohmann::json answer(const CommandOutcome& outcome) {
        EXPECT_TRUE(outcome.ok()) << outcome.error();
        return outcome.ok() ? nlohmann::json::parse(outcome.value()) : nlohmann::json("<error>");
    }
    static std::string error(const CommandOutcome& outcome) {
        EXPECT_FALSE(outcome.ok()) << outcome.value();
        return outcome.ok() ? "<answered " + outcome.value() + ">" : outcome.error();
    }

    std::shared_ptr<LauncherState> state_owner =
        std::make_shared<LauncherState>(scratch / "config/game-folder.json", scratch / "game");
    LauncherState& state = *state_owner;
    std::shared_ptr<RecordingEvents> events_owner = std::make_shared<RecordingEvents>();
    RecordingEvents& events = *events_owner;
    std::shared_ptr<FakeStarter> starter_owner = std::make_shared<FakeStarter>();
    FakeStarter& starter = *starter_owner;
    std::shared_ptr<FakePicker> picker_owner = std::make_shared<FakePicker>();
    FakePicker& picker = *picker_owner;
    std::shared_ptr<CommandContext> context = std::make_shared<CommandContext>();
};

}  // namespace zelvora::testing
