zelvora_test(reload_budget SOURCES tests/shell/webkit/reload_budget_test.cpp DEPS zelvora_reload_budget)
