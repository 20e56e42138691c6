# The local demo site for scripts/run. It shares the test server's certificate maker.
include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)

add_executable(demo_site
  ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_site.cpp
  ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_client.cpp
  ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_launcher.cpp)
target_include_directories(demo_site PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(demo_site PRIVATE zelvora_test_support zelvora_hashing zelvora_records PkgConfig::CPP_HTTPLIB
  nlohmann_json::nlohmann_json)
