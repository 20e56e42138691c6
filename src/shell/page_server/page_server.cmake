# The page's origin on 127.0.0.1: an HTTP server (libsoup) that answers from the built-in files.
# No GTK, so tools/page_server serves the page without a window.
pkg_check_modules(ZELVORA_PAGE_SERVER_DEPS REQUIRED IMPORTED_TARGET libsoup-3.0 glib-2.0)

zelvora_module(page_server
  SOURCES
    src/shell/page_server/byte_range.cpp
    src/shell/page_server/page_request.cpp
    src/shell/page_server/request_head.cpp
    src/shell/page_server/decoded_file_cache.cpp
    src/shell/page_server/asset_page_files.cpp
    src/shell/page_server/file_opener.cpp
    src/shell/page_server/loopback_listener.cpp
    src/shell/page_server/loopback_server.cpp
  DEPS zelvora_result zelvora_assets PkgConfig::ZELVORA_PAGE_SERVER_DEPS)
