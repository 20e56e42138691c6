#include "app/entry/run_app.hpp"

#include "app/commands/dispatcher.hpp"
#include "app/commands/progress_events.hpp"
#include "app/commands/task_runner.hpp"
#include "app/startup/big_stack_thread.hpp"
#include "app/startup/program_file.hpp"
#include "app/startup/setup_app.hpp"
#include "app/startup/startup_error.hpp"
#include "app/webview_gate_linux/linux_gate_environment.hpp"
#include "config/app_config/app_config.hpp"
#include "launcher/previous_copy/previous_cleanup.hpp"
#include "platform/browser/browser_gio.hpp"
#include "platform/dialogs/message_box.hpp"
#include "platform/processes/process_starter.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace zelvora {
namespace {

// Worker threads may still run a task (a download, a check) when the window closes. The process
// ends without waiting for them: a closed launcher must not linger without a window. Lock files
// left behind are unheld, which the next start and the next lock clear.
[[noreturn]] void end_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

// The self-update asks from its worker thread; when the shell can no longer take the request
// (the window is gone), the process ends at once with the code.
std::function<void(int)> exit_request_of(const Shell& shell) {
    return [requester = shell.exit_requester()](int code) {
        if (!requester.request(code)) end_process(code);
    };
}

// What the commands share for the rest of the run, made by the setup hook.
struct Runtime {
    Shell* shell = nullptr;
    // Shared with the shell, so tasks still running when the shell is gone emit into a sink
    // that drops their events.
    std::shared_ptr<EventSink> events;
    std::shared_ptr<TaskRunner> tasks = std::make_shared<ThreadTaskRunner>();
    std::optional<SiteSettings> site;
    std::optional<ReleaseTrust> release_trust;
    // Made by the setup hook; every running task holds it too.
    std::shared_ptr<CommandContext> commands;
};

class ShellSetupHost final : public SetupHost {
public:
    explicit ShellSetupHost(Runtime& runtime) : runtime_(runtime) {}

    AppWindow* find_window(std::string_view label) override { return runtime_.shell->window(label); }
    Result<std::filesystem::path> config_folder() override { return runtime_.shell->config_folder(); }
    Result<std::filesystem::path> data_folder() override { return runtime_.shell->data_folder(); }
    Result<std::filesystem::path> program_file() override { return running_program_file(); }
    void manage_state(std::shared_ptr<LauncherState> state) override {
        auto commands = std::make_shared<CommandContext>();
        commands->state = std::move(state);
        commands->events = runtime_.events;
        commands->browser = std::make_shared<GioBrowserOpener>();
        commands->tasks = runtime_.tasks;
        commands->folder_picker = runtime_.shell->folder_picker();
        commands->processes = std::make_shared<PosixProcessStarter>();
        if (runtime_.site) commands->site = *runtime_.site;
        if (runtime_.release_trust) commands->launcher.trust = *runtime_.release_trust;
        runtime_.commands = std::move(commands);
        runtime_.commands->launcher.request_exit = exit_request_of(*runtime_.shell);
    }
    void spawn_previous_cleanup() override {
        (void)zelvora::spawn_previous_cleanup(default_previous_cleanup_settings());
    }

private:
    Runtime& runtime_;
};

}  // namespace

int run_app_with(AppRunOptions options) {
    if (!ensure_web_view_runtime()) return 0;

    std::optional<Result<AppContext>> built;
    auto started = run_on_thread_with_stack(kContextThreadStack, [&built] {
        // An exception must not cross the thread's edge (that would abort): it is a failure too.
        try {
            built.emplace(build_context(ASSET_TABLE, kProgramIconFile));
        } catch (const std::exception& error) {
            built.emplace(fail(std::string(error.what())));
        }
    });
    if (!started) {
        std::fprintf(stderr, "%s: %s\n", kContextThreadFailureText, started.error().c_str());
        return kContextFailureExitCode;
    }
    if (!built || !*built) {
        std::fprintf(stderr, "the application context failed during creation: %s\n",
                     built ? built->error().c_str() : "no context");
        return kContextFailureExitCode;
    }
    const AppContext& context = built->value();

    // Tasks share the runner and what they use by reference count: closing the window never
    // waits for them (end_process skips destructors), and a return would not cut them short.
    Runtime runtime;
    runtime.site = std::move(options.site);
    runtime.release_trust = std::move(options.release_trust);
    ShellSetupHost host(runtime);

    ShellHooks hooks;
    hooks.setup = [&host] { return setup_app(host); };
    hooks.commands = [&runtime, extra = std::move(options.extra_commands)](CommandCall call) {
        if (extra && extra(call, *runtime.events)) return;
        if (!runtime.commands) {
            call.reply->reject("the launcher is not ready");
            return;
        }
        invoke_handler(runtime.commands, std::move(call));
    };

    hooks.current_event = [&runtime](std::string_view event) -> std::optional<std::string> {
        if (!runtime.commands) return std::nullopt;
        return running_operation_event(*runtime.commands->state, event);
    };

    auto shell = Shell::build(context, std::move(hooks), std::move(options.shell));
    if (!shell) {
        message_box(startup_error_text(shell.error()), kBoxOk | kBoxIconError);
        return 0;
    }
    runtime.shell = shell->get();
    runtime.events = runtime.shell->events();
    const int code = (*shell)->run();
    // The web view and its processes are shut down in order; what the tasks use stays.
    shell->reset();
    end_process(code);
}

void run_app() { end_process(run_app_with({})); }

}  // namespace zelvora
