# Modal dialogs on GTK for the moments before (or without) the main window: the message box and
# the task dialog. Without a display the message box writes its text to standard error and the
# task dialog fails.
pkg_check_modules(ZELVORA_DIALOGS_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)

zelvora_module(dialogs
  SOURCES
    src/platform/dialogs/modal_dialog.cpp
    src/platform/dialogs/message_box.cpp
    src/platform/dialogs/task_dialog.cpp
  DEPS zelvora_config PkgConfig::ZELVORA_DIALOGS_GTK)
