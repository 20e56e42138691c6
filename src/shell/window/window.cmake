# The window on GTK 3 with its web view: window settings and icon, the per-user folders, the
# folder picker, and the main thread's queue of jobs that worker threads post to.
pkg_check_modules(ZELVORA_WINDOW_DEPS REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)

zelvora_module(window
  SOURCES
    src/shell/window/main_queue.cpp
    src/shell/window/exit_requester.cpp
    src/shell/window/gtk_app_window.cpp
    src/shell/window/window_icon.cpp
    src/shell/window/window_settings.cpp
    src/shell/window/user_folders.cpp
    src/shell/window/gtk_folder_picker.cpp
  DEPS zelvora_shell_interfaces zelvora_config zelvora_assets PkgConfig::ZELVORA_WINDOW_DEPS)
