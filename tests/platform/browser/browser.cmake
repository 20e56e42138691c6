zelvora_test(browser_gio SOURCES tests/platform/browser/browser_gio_test.cpp DEPS zelvora_browser_gio)
