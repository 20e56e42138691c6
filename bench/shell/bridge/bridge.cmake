include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
# The bridge delivering events and answers to a real page (scripts/bench bridge): the resident
# memory that the process holding the bridge keeps. The probe needs a display: bench_bridge runs
# it on a virtual one of its own.
add_executable(bench_bridge_probe ${CMAKE_SOURCE_DIR}/bench/shell/bridge/bridge_bench.cpp)
target_link_libraries(bench_bridge_probe PRIVATE zelvora_bridge zelvora_page_server zelvora_bench_support)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_bridge
  CONTENT "#!/bin/sh\nexec \"${ZELVORA_WITH_DISPLAY}\" --screen 1280x1024x24 \"$<TARGET_FILE:bench_bridge_probe>\" \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_target(bench_bridge DEPENDS bench_bridge_probe)
