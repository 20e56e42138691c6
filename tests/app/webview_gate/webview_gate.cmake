zelvora_test(webview_gate SOURCES tests/app/webview_gate/webview_gate_test.cpp DEPS zelvora_webview_gate)
zelvora_test(gate_texts SOURCES tests/app/webview_gate/gate_texts_test.cpp DEPS zelvora_webview_gate)
