#pragma once
// The web-view runtime gate's environment on the Linux desktop. The web engine is linked into
// the program, so the runtime probe answers with its version; the dialogs are GTK dialogs
// (their text goes to standard error without a display).

#include "app/webview_gate/gate_environment.hpp"
#include "platform/browser/browser.hpp"

#include <cstdint>
#include <span>

namespace zelvora {

class LinuxGateEnvironment final : public GateEnvironment {
public:
    // `bootstrapper` must outlive the environment.
    LinuxGateEnvironment(BrowserOpener& browser, std::span<const std::uint8_t> bootstrapper);

    Result<std::string> runtime_version() override;
    std::uint16_t ui_language() override;
    Result<int> show_task_dialog(const TaskDialogRequest& request) override;
    bool message_box(std::string_view text, unsigned style) override;
    Result<std::filesystem::path> create_temp_folder() override;
    Status<> write_bootstrapper(const std::filesystem::path& file) override;
    Result<std::uint32_t> run_and_wait(const std::filesystem::path& program,
                                       std::span<const std::string> arguments) override;
    void remove_folder(const std::filesystem::path& folder) override;
    Clock::time_point now() override;
    void sleep_for(std::chrono::milliseconds duration) override;
    void open_in_browser(std::string_view url) override;

private:
    BrowserOpener& browser_;
    std::span<const std::uint8_t> bootstrapper_;
};

// The gate as start-up runs it: this environment, the stored bootstrapper, the desktop's browser.
bool ensure_web_view_runtime();

}  // namespace zelvora
