zelvora_test(bridge SOURCES tests/shell/bridge/bridge_test.cpp DEPS zelvora_bridge)
