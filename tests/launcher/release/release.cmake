include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)
include(${CMAKE_SOURCE_DIR}/tests/launcher/support/launcher_support.cmake)
zelvora_test(release_fetch
  SOURCES tests/launcher/release/release_fetch_test.cpp
  DEPS zelvora_release zelvora_launcher_test_support zelvora_test_support)
zelvora_test(release SOURCES tests/launcher/release/release_test.cpp DEPS zelvora_release)
zelvora_test(release_signature SOURCES tests/launcher/release/release_signature_test.cpp DEPS zelvora_release)
zelvora_test(sign_release
  SOURCES tests/launcher/release/sign_release_test.cpp
  DEPS zelvora_release zelvora_hashing zelvora_launcher_test_support)
target_compile_definitions(sign_release_test PRIVATE ZELVORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
