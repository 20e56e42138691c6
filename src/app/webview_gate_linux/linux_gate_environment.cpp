/*
 * Adapts GateEnvironment to the Linux desktop by forwarding each hook to a platform helper. The
 * runtime version comes from the linked WebKitGTK library, and the dialogs from the platform
 * dialog module. The temp folder, file and process steps go to bootstrapper_files, and time comes
 * from the clock. ensure_web_view_runtime builds this environment from a GIO browser opener and
 * the stored bootstrapper bytes. It then returns ensure_webview2's answer.
 */
#include "app/webview_gate_linux/linux_gate_environment.hpp"

#include "app/webview_gate/gate_constants.hpp"
#include "app/webview_gate/webview_gate.hpp"
#include "app/webview_gate_linux/bootstrapper_files.hpp"
#include "app/webview_gate_linux/stored_bootstrapper.hpp"
#include "app/webview_gate_linux/ui_language.hpp"
#include "config/assets/program_icon.hpp"
#include "platform/browser/browser_gio.hpp"
#include "platform/dialogs/message_box.hpp"
#include "platform/dialogs/task_dialog.hpp"
#include "platform/files/io_error.hpp"

#include <webkit2/webkit2.h>

#include <optional>
#include <system_error>
#include <thread>

namespace zelvora {

// Dialog results pass through unchanged, so the platform dialog's cancel value must equal the
// gate's.
static_assert(kTaskDialogCancelled == kDialogCancelled);

// Only the reference and the span are stored, so the opener and the bytes must outlive this
// object.
LinuxGateEnvironment::LinuxGateEnvironment(BrowserOpener& browser, std::span<const std::uint8_t> bootstrapper)
    : browser_(browser), bootstrapper_(bootstrapper) {}

// This never fails and is never blank, so webview2_available reports the runtime as present on
// this platform.
Result<std::string> LinuxGateEnvironment::runtime_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

std::uint16_t LinuxGateEnvironment::ui_language() { return user_interface_language(); }

Result<int> LinuxGateEnvironment::show_task_dialog(const TaskDialogRequest& request) {
    TaskDialogContent dialog;
    dialog.title = request.title;
    dialog.main_instruction = request.main_instruction;
    dialog.content = request.content;
    // The links are copied member by member, because the request and the platform dialog use
    // separate types.
    for (const TaskDialogRequest::CommandLink& link : request.links) dialog.links.push_back({link.id, link.text});
    dialog.default_link = request.default_link;
    dialog.footer = request.footer;
    dialog.width = request.width;
    // The program's own icon, as the window shows it; the dialog falls back to the information icon.
    const std::optional<IconImage> icon = png_image_from_icon(kProgramIconFile);
    // Without the icon, icon_png keeps its default.
    if (icon) dialog.icon_png = icon->png;
    return zelvora::show_task_dialog(dialog);
}

bool LinuxGateEnvironment::message_box(std::string_view text, unsigned style) {
    return zelvora::message_box(text, style);
}

Result<std::filesystem::path> LinuxGateEnvironment::create_temp_folder() {
    std::error_code error;
    // The error_code overload reports a missing or unusable temp directory without throwing.
    const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
    if (error) return fail(IoError::from_errno(error.value()).description());
    return create_private_temp_folder(parent);
}

Status<> LinuxGateEnvironment::write_bootstrapper(const std::filesystem::path& file) {
    return write_executable_file(file, bootstrapper_);
}

Result<std::uint32_t> LinuxGateEnvironment::run_and_wait(const std::filesystem::path& program,
                                                         std::span<const std::string> arguments) {
    return run_program_to_exit(program, arguments);
}

void LinuxGateEnvironment::remove_folder(const std::filesystem::path& folder) { remove_folder_tree(folder); }

GateEnvironment::Clock::time_point LinuxGateEnvironment::now() { return Clock::now(); }

void LinuxGateEnvironment::sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// The open result is dropped; a browser that fails to open is not reported to the gate.
void LinuxGateEnvironment::open_in_browser(std::string_view url) { (void)browser_.open(url); }

bool ensure_web_view_runtime() {
    GioBrowserOpener browser;
    LinuxGateEnvironment environment(browser, stored_bootstrapper());
    return ensure_webview2(environment);
}

}  // namespace zelvora
