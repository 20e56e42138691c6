#pragma once
// The window shell on GTK 3 and WebKitGTK: builds the configured windows with their web views,
// serves the page from the built-in files on a loopback origin, puts the bridge into the page,
// runs the setup hook and then the event loop.

#include "config/app_config/app_config.hpp"
#include "shell/bridge/web_bridge.hpp"
#include "shell/interfaces/folder_picker.hpp"
#include "shell/interfaces/shell_interfaces.hpp"
#include "shell/page_server/loopback_server.hpp"
#include "shell/webkit/gtk_reload_question.hpp"
#include "shell/window/exit_requester.hpp"
#include "shell/window/main_queue.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct ShellHooks {
    // Runs once on the main thread after the windows exist (hidden, as configured) and before
    // the event loop; a failure ends the program before any window is shown.
    std::function<Status<>()> setup;
    // Every call of a program command from the page, on the main thread.
    CommandHandler commands;
    // What a page's new listener receives at once (the running operation's latest record).
    CurrentEvent current_event;
};

// Seams for tests and measurements; the program uses the defaults.
struct ShellOptions {
    std::uint16_t preferred_port = kPreferredPagePort;
    RequestObserver request_observer;
    // Serves the page instead of the context's asset table.
    std::unique_ptr<PageFiles> page_files;
    // When a web process ended, for the limit on reloading its page.
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    // How long a page has not responded, before the player is asked. Apart from `clock`, so a test
    // that moves the reloads' clock on does not turn a short busy spell into a hang.
    std::function<std::chrono::steady_clock::time_point()> hang_clock = [] { return std::chrono::steady_clock::now(); };
    // The question a window asks once its page stopped working too often to reload by itself.
    std::function<std::unique_ptr<ReloadQuestion>(GtkAppWindow&)> reload_question = gtk_reload_question;
};

class Shell {
public:
    // Fails with a text when the display cannot be opened, the page cannot be served or a
    // window cannot be made.
    static Result<std::unique_ptr<Shell>> build(const AppContext& context, ShellHooks hooks, ShellOptions options = {});
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Runs the setup hook, then the event loop until the last window has closed or exit is
    // requested (the pages start loading when the shell is built). Gives the exit code; a failed setup hook gives 1
    // after writing its text to standard error.
    int run();

    // Ends the event loop with `code`; only while the shell exists.
    void request_exit(int code);
    // For worker threads that may outlive the shell: requests made after the shell is gone are
    // refused, never run.
    ExitRequester exit_requester() const { return ExitRequester(queue_->poster(), exit_target_); }

    AppWindow* window(std::string_view label);
    // Events for the pages of all windows; safe from any thread.
    std::shared_ptr<EventSink> events() const { return events_; }
    MainQueue& main_queue() { return *queue_; }
    // The folder dialog for the commands; safe from any thread but the main one, also after the
    // shell is gone (it then answers with an error).
    std::shared_ptr<FolderPicker> folder_picker() const { return folder_picker_; }
    const std::string& page_origin() const { return server_->origin(); }
    // The per-user folders named by the configured identifier; not created here.
    Result<std::filesystem::path> config_folder() const;
    Result<std::filesystem::path> data_folder() const;

private:
    struct ShellWindow;
    Shell() = default;
    Status<> add_window(const WindowSettings& settings, const AppContext& context);
    ShellWindow& keep_window(std::unique_ptr<ShellWindow> entry);
    static void window_destroyed(void* widget, void* self);
    void request_exit_now(int code);  // on the main thread

    ShellHooks hooks_;
    std::string identifier_;
    std::unique_ptr<MainQueue> queue_;
    std::shared_ptr<ExitTarget> exit_target_ = std::make_shared<ExitTarget>();
    std::function<std::chrono::steady_clock::time_point()> clock_;
    std::function<std::chrono::steady_clock::time_point()> hang_clock_;
    std::function<std::unique_ptr<ReloadQuestion>(GtkAppWindow&)> reload_question_;
    std::unique_ptr<LoopbackServer> server_;
    void* web_context_ = nullptr;  // WebKitWebContext
    std::vector<std::unique_ptr<ShellWindow>> windows_;
    std::shared_ptr<EventSink> events_;
    std::shared_ptr<FolderPicker> folder_picker_;
    int open_windows_ = 0;
    int exit_code_ = 0;
    bool running_ = false;
};

}  // namespace zelvora
