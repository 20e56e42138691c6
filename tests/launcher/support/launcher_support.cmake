include_guard(GLOBAL)
# Test helpers of the launcher's own modules: a throw-away release signing key.
add_library(zelvora_launcher_test_support STATIC
  ${CMAKE_SOURCE_DIR}/tests/launcher/support/release_signer.cpp)
target_include_directories(zelvora_launcher_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(zelvora_launcher_test_support PUBLIC zelvora_base64 PRIVATE OpenSSL::Crypto)
