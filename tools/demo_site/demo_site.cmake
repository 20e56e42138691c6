# The local demo site for scripts/run. It shares the test server's certificate maker.
include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)

# The demo client's catalogue and objects, also used by its test.
add_library(zelvora_demo_client STATIC ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_client.cpp)
target_include_directories(zelvora_demo_client PUBLIC ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zelvora_demo_client PUBLIC zelvora_hashing zelvora_records zelvora_paths nlohmann_json::nlohmann_json)

# The demo site's statistics and signed release.
add_library(zelvora_demo_launcher STATIC ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_launcher.cpp)
target_include_directories(zelvora_demo_launcher PUBLIC ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zelvora_demo_launcher PUBLIC zelvora_launcher_stats)

add_executable(demo_site ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_site.cpp ${CMAKE_SOURCE_DIR}/tools/demo_site/object_hold.cpp)
target_include_directories(demo_site PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(demo_site PRIVATE zelvora_demo_client zelvora_demo_launcher zelvora_test_support PkgConfig::CPP_HTTPLIB
  nlohmann_json::nlohmann_json)

# The demo client's "system/l2.exe": a stand-in game window that scripts/run publishes with
# demo_site --game, so Play in the demo starts something visible.
pkg_check_modules(ZELVORA_DEMO_GAME_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
add_executable(demo_game ${CMAKE_SOURCE_DIR}/tools/demo_site/demo_game.cpp)
target_link_libraries(demo_game PRIVATE PkgConfig::ZELVORA_DEMO_GAME_GTK)
