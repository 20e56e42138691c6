# The browser opener on GIO, in a library of its own so the engine and its tests stay free of it.
pkg_check_modules(ZELVORA_GIO REQUIRED IMPORTED_TARGET gio-2.0)

zelvora_module(browser_gio
  SOURCES src/platform/browser/browser_gio.cpp
  DEPS PkgConfig::ZELVORA_GIO)
