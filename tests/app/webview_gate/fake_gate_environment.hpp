#pragma once
// A scripted environment for the web-view runtime gate: a runtime that appears at a chosen
// moment of a fake clock, answers for the dialogs, and a record of every step taken.

#include "app/webview_gate/gate_environment.hpp"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelvora::testing {

class FakeGateEnvironment : public GateEnvironment {
public:
    struct Box {
        std::string text;
        unsigned style = 0;
    };

    // The runtime's version query; by default the runtime is missing.
    std::function<Result<std::string>()> probe = [] { return Result<std::string>(fail("runtime not found")); };
    std::uint16_t language = 0x0409;
    Result<int> dialog_answer = 102;
    std::deque<bool> box_answers;  // an exhausted queue answers No
    Result<std::filesystem::path> temp_folder = std::filesystem::path("/tmp/.tmpAbC123");
    Status<> write_result = done;
    Result<std::uint32_t> exit_code = 0u;
    std::function<void()> while_running;  // runs in the middle of run_and_wait

    // What the gate did, in order: "probe", "dialog", "box", "temp", "write", "run", "remove",
    // "sleep", "browser".
    std::vector<std::string> steps;
    std::optional<TaskDialogRequest> dialog;
    std::vector<Box> boxes;
    std::filesystem::path written;
    std::filesystem::path ran;
    std::vector<std::string> arguments;
    std::filesystem::path removed;
    std::vector<std::chrono::milliseconds> sleeps;
    std::vector<std::string> opened;

    // The runtime appears once the fake clock has moved this far past its start.
    void runtime_appears_after(std::chrono::milliseconds delay, std::string version = "120.0.2210.91") {
        const Clock::time_point at = start_ + delay;
        probe = [this, at, version]() -> Result<std::string> {
            if (now_ >= at) return version;
            return fail("runtime not found");
        };
    }
    void runtime_present(std::string version = "120.0.2210.91") {
        probe = [version]() -> Result<std::string> { return version; };
    }
    std::chrono::milliseconds elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
    }
    std::size_t count(std::string_view step) const {
        std::size_t found = 0;
        for (const std::string& taken : steps) found += taken == step ? 1 : 0;
        return found;
    }

    Result<std::string> runtime_version() override {
        steps.push_back("probe");
        return probe();
    }
    std::uint16_t ui_language() override { return language; }
    Result<int> show_task_dialog(const TaskDialogRequest& request) override {
        steps.push_back("dialog");
        dialog = request;
        return dialog_answer;
    }
    bool message_box(std::string_view text, unsigned style) override {
        steps.push_back("box");
        boxes.push_back({std::string(text), style});
        if (box_answers.empty()) return false;
        const bool answer = box_answers.front();
        box_answers.pop_front();
        return answer;
    }
    Result<std::filesystem::path> create_temp_folder() override {
        steps.push_back("temp");
        return temp_folder;
    }
    Status<> write_bootstrapper(const std::filesystem::path& file) override {
        steps.push_back("write");
        written = file;
        return write_result;
    }
    Result<std::uint32_t> run_and_wait(const std::filesystem::path& program,
                                       std::span<const std::string> given) override {
        steps.push_back("run");
        ran = program;
        arguments.assign(given.begin(), given.end());
        if (while_running) while_running();
        return exit_code;
    }
    void remove_folder(const std::filesystem::path& folder) override {
        steps.push_back("remove");
        removed = folder;
    }
    Clock::time_point now() override { return now_; }
    void sleep_for(std::chrono::milliseconds duration) override {
        steps.push_back("sleep");
        sleeps.push_back(duration);
        now_ += duration;
    }
    void open_in_browser(std::string_view url) override {
        steps.push_back("browser");
        opened.emplace_back(url);
    }

    // Time passes without a sleep of the gate (the installer's own run, say).
    void advance(std::chrono::milliseconds duration) { now_ += duration; }

private:
    Clock::time_point start_ = Clock::time_point(std::chrono::hours(1000));
    Clock::time_point now_ = start_;
};

}  // namespace zelvora::testing
