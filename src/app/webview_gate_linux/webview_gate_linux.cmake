# The gate's environment on the Linux desktop: the web engine's version as the runtime probe,
# GTK dialogs, the locale's language, the bootstrapper written to a private temporary folder and
# run with posix_spawn.

# Microsoft's WebView2 bootstrapper, stored unaltered in the program. Empty by default: a build
# for Linux has its web engine linked in and never needs it.
set(ZELVORA_WEBVIEW2_BOOTSTRAPPER "" CACHE FILEPATH
    "MicrosoftEdgeWebview2Setup.exe to store in the program (empty: none)")
if(ZELVORA_WEBVIEW2_BOOTSTRAPPER AND NOT EXISTS "${ZELVORA_WEBVIEW2_BOOTSTRAPPER}")
  message(FATAL_ERROR "ZELVORA_WEBVIEW2_BOOTSTRAPPER: ${ZELVORA_WEBVIEW2_BOOTSTRAPPER} not found")
endif()
pkg_check_modules(ZELVORA_GATE_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 glib-2.0)

zelvora_module(webview_gate_linux
  SOURCES
    src/app/webview_gate_linux/ui_language.cpp
    src/app/webview_gate_linux/bootstrapper_files.cpp
    src/app/webview_gate_linux/stored_bootstrapper.cpp
    src/app/webview_gate_linux/linux_gate_environment.cpp
  DEPS zelvora_webview_gate zelvora_dialogs zelvora_browser_gio zelvora_assets zelvora_platform
       PkgConfig::ZELVORA_GATE_WEBKIT)
set(zelvora_bootstrapper_file "${ZELVORA_WEBVIEW2_BOOTSTRAPPER}")
if(NOT zelvora_bootstrapper_file)
  set(zelvora_bootstrapper_file "-")
endif()
zelvora_embed_files(zelvora_webview_gate_linux webview2_bootstrapper SYMBOLS
  zelvora_bootstrapper "${zelvora_bootstrapper_file}")
