#include "app/webview_gate/webview_gate.hpp"

#include "app/webview_gate/gate_constants.hpp"
#include "app/webview_gate/gate_texts.hpp"
#include "engine/client_files/client_language.hpp"  // trim_white_space

#include <array>
#include <optional>
#include <string>

namespace zelvora {
namespace {

constexpr int kDialogWidth = 280;

TaskDialogRequest first_launch_dialog(GateLanguage language) {
    const GateDialogTexts& texts = gate_dialog_texts(language);
    TaskDialogRequest request;
    request.title = gate_dialog_title(language);
    request.main_instruction = std::string(texts.main_instruction);
    request.content = std::string(texts.content);
    request.links = {
        {kInstallButton, command_link_text(texts.install_caption, texts.install_note)},
        {kLaterButton, command_link_text(texts.later_caption, texts.later_note)},
    };
    request.default_link = kLaterButton;
    request.footer = std::string(texts.footer);
    request.width = kDialogWidth;
    return request;
}

// Asks whether to install: the task dialog, or the fallback question when it cannot be shown.
bool user_chose_install(GateEnvironment& environment, GateLanguage language) {
    const Result<int> closed_with = environment.show_task_dialog(first_launch_dialog(language));
    if (!closed_with) return environment.message_box(gate_fallback_question(language), kQuestionBoxStyle);
    return *closed_with == kInstallButton;
}

// Writes the bootstrapper into a fresh temporary folder, runs it and removes the folder; the
// error that stopped the installation, if any.
std::optional<std::string> run_bootstrapper(GateEnvironment& environment) {
    Result<std::filesystem::path> folder = environment.create_temp_folder();
    if (!folder) return std::move(folder).error();

    std::optional<std::string> error;
    const std::filesystem::path program = *folder / std::string(kBootstrapperFileName);
    if (Status<> written = environment.write_bootstrapper(program); !written) {
        error = std::move(written).error();
    } else {
        const std::array<std::string, 1> arguments{std::string(kBootstrapperArgument)};
        Result<std::uint32_t> exit_code = environment.run_and_wait(program, arguments);
        if (!exit_code) {
            error = std::move(exit_code).error();
        } else if (*exit_code != 0) {
            error = bootstrapper_exit_error(*exit_code);
        }
    }
    environment.remove_folder(*folder);
    return error;
}

}  // namespace

bool webview2_available(GateEnvironment& environment) {
    const Result<std::string> version = environment.runtime_version();
    return version && !trim_white_space(*version).empty();
}

bool ensure_webview2(GateEnvironment& environment) {
    if (webview2_available(environment)) return true;

    const GateLanguage language = gate_language(environment.ui_language());
    if (!user_chose_install(environment, language)) return false;

    const std::optional<std::string> error = run_bootstrapper(environment);

    // The runtime is looked for before the error counts: one installed by other means, or by
    // a bootstrapper that reported a failure, still lets the program start.
    const auto deadline = environment.now() + kRuntimeWaitLimit;
    while (true) {
        if (webview2_available(environment)) return true;
        if (error || environment.now() >= deadline) break;
        environment.sleep_for(kRuntimePollInterval);
    }

    if (environment.message_box(gate_final_warning(error), kWarningBoxStyle)) {
        environment.open_in_browser(kWebView2DownloadPage);
    }
    return false;
}

}  // namespace zelvora
