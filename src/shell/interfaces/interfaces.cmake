# What the program asks of its window shell, as interfaces only: the WebKitGTK shell implements
# them and tests use fakes, so the commands and start-up build without a GUI library.
add_library(zelvora_shell_interfaces INTERFACE)
target_sources(zelvora_shell_interfaces INTERFACE ${CMAKE_SOURCE_DIR}/src/shell/interfaces/shell_interfaces.hpp)
target_include_directories(zelvora_shell_interfaces INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zelvora_shell_interfaces INTERFACE zelvora_platform nlohmann_json::nlohmann_json)
