#pragma once
// The program's entry: the web-view runtime gate, the application context, the window shell
// with the command handler and the setup hook, and the event loop.

#include "engine/catalogue/site_settings.hpp"
#include "launcher/release/launcher_site.hpp"
#include "shell/interfaces/shell_interfaces.hpp"
#include "shell/webkit/shell.hpp"

#include <functional>
#include <optional>

namespace zelvora {

inline constexpr int kContextFailureExitCode = 101;
inline constexpr const char* kContextThreadFailureText = "unable to create thread with 8MiB stack";

// Never returns: the process ends when the event loop has ended, or earlier on a failure.
[[noreturn]] void run_app();

// Seams for the end-to-end test and the start-up measurement; the program passes none.
struct AppRunOptions {
    ShellOptions shell;
    // Sees every command call first; true when it has taken (and will answer) the call.
    std::function<bool(CommandCall& call, EventSink& events)> extra_commands;
    // The site the commands talk to, in place of the built-in one (a local test site).
    std::optional<SiteSettings> site;
    // What a launcher release must satisfy, in place of the built-in key (a test's own key).
    std::optional<ReleaseTrust> release_trust;
};

// The whole start-up; gives the process's exit code when it ends before the event loop.
// Once the loop has ended the process ends at once with the loop's code: running tasks are
// not waited for.
int run_app_with(AppRunOptions options);

}  // namespace zelvora
