include_guard(GLOBAL)
# Helpers shared by tests: an HTTPS test server with a throw-away CA.

# Debian ships cpp-httplib as a compiled library built with OpenSSL, zlib and Brotli support;
# its pkg-config flags carry the matching CPPHTTPLIB_*_SUPPORT definitions, which must agree
# with the library's build (they change the layout of its classes).
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

add_library(zelvora_test_support STATIC
  ${CMAKE_SOURCE_DIR}/tests/support/https_test_server.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/test_pki.cpp)
target_include_directories(zelvora_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(zelvora_test_support
  PUBLIC Threads::Threads
  PRIVATE PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
