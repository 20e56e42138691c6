# The window shell on GTK 3 and WebKitGTK: builds the windows, serves the page, puts the bridge
# into it, runs the setup hook and the event loop.
zelvora_module(reload_budget
  SOURCES
    src/shell/webkit/reload_budget.cpp)
zelvora_module(page_recovery
  SOURCES
    src/shell/webkit/page_recovery.cpp
  DEPS zelvora_reload_budget)
zelvora_module(shell
  SOURCES
    src/shell/webkit/gtk_reload_question.cpp
    src/shell/webkit/shell.cpp
  DEPS zelvora_page_server zelvora_bridge zelvora_window zelvora_shell_interfaces zelvora_config
       zelvora_assets zelvora_page_recovery)
