#pragma once
// What the commands need besides the call. One context is made when the shared state exists and
// is held by reference count: by the program for as long as its window is there and by every
// task that runs a command, so a task never outlives what it uses, however the program ends.

#include "app/commands/check_game_files.hpp"
#include "app/commands/command_table.hpp"
#include "app/commands/launcher_commands.hpp"
#include "app/commands/task_runner.hpp"
#include "app/state/launcher_state.hpp"
#include "engine/catalogue/site_settings.hpp"
#include "engine/check/folder_check.hpp"
#include "platform/browser/browser.hpp"
#include "platform/files/file_faults.hpp"
#include "platform/processes/process_starter.hpp"
#include "shell/interfaces/folder_picker.hpp"
#include "shell/interfaces/shell_interfaces.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zelvora {

struct CommandContext {
    std::shared_ptr<LauncherState> state;
    std::shared_ptr<EventSink> events;  // "patch-progress" and other events to the page
    std::shared_ptr<BrowserOpener> browser;
    std::shared_ptr<TaskRunner> tasks;
    std::shared_ptr<FolderPicker> folder_picker;
    std::shared_ptr<ProcessStarter> processes;
    // The site and the engine's seams; the program keeps the defaults, tests point them at a
    // local server, a clock or file faults.
    SiteSettings site = default_site_settings();
    CheckEnvironment check;
    // The update's clock and file faults; its site is `site` above.
    std::function<std::chrono::steady_clock::time_point()> update_clock = [] {
        return std::chrono::steady_clock::now();
    };
    const FileFaults* update_faults = nullptr;
    CheckFilesRunner check_files = check_game_files;
    LauncherCommandSystem launcher{};
    // What dispatch_command routes by; tests replace an entry's `run`.
    std::vector<Command> commands = built_in_commands();
};

}  // namespace zelvora
