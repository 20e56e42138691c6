zelvora_test(webview_gate SOURCES tests/app/webview_gate/webview_gate_test.cpp DEPS zelvora_webview_gate)
