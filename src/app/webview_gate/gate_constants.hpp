#pragma once
// Fixed values of the web-view runtime gate.

#include "config/app_config/app_config.hpp"

#include <chrono>
#include <string_view>

namespace zelvora {

// Every box of the gate carries the product caption; the dialog's title begins with it.
inline constexpr std::string_view kProductCaption = kMainWindowTitle;

// The bootstrapper is written under this name and run with this one argument.
inline constexpr std::string_view kBootstrapperFileName = "MicrosoftEdgeWebview2Setup.exe";
inline constexpr std::string_view kBootstrapperArgument = "/install";

// Microsoft's public WebView2 page, offered after a failed installation.
inline constexpr std::string_view kWebView2DownloadPage = "https://developer.microsoft.com/microsoft-edge/webview2/";

// After the bootstrapper has ended the runtime is looked for at once, then every 250 ms
// until 5 s have passed.
inline constexpr std::chrono::milliseconds kRuntimeWaitLimit{5000};
inline constexpr std::chrono::milliseconds kRuntimePollInterval{250};

// The dialog's two command links; any other way of closing it means "not now".
inline constexpr int kInstallButton = 101;
inline constexpr int kLaterButton = 102;
// What the dialog answers when it is closed by Escape or its close box.
inline constexpr int kDialogCancelled = 2;

// Message-box styles, as Windows spells them: information or warning icon, Yes and No.
inline constexpr unsigned kQuestionBoxStyle = 0x44;
inline constexpr unsigned kWarningBoxStyle = 0x34;

}  // namespace zelvora
