# The page without a window, for the page tests, the page benchmark and a look in a browser.
add_executable(page_server ${CMAKE_SOURCE_DIR}/tools/page_server/page_server.cpp)
target_link_libraries(page_server PRIVATE zelvora_page_server zelvora_config nlohmann_json::nlohmann_json)
