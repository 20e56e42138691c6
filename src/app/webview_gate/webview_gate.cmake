# The web-view runtime gate's steps over an environment interface: no GUI, no process of its own.
zelvora_module(webview_gate
  SOURCES
    src/app/webview_gate/gate_texts.cpp
    src/app/webview_gate/webview_gate.cpp
  DEPS zelvora_config zelvora_client_files zelvora_platform)
