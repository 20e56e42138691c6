include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
# Progress records kept for a page that loads meanwhile and handed to new listeners, over many
# operations (scripts/bench running_progress): the resident memory the process keeps.
add_executable(bench_running_progress ${CMAKE_SOURCE_DIR}/bench/app/progress/running_progress_bench.cpp)
target_link_libraries(bench_running_progress PRIVATE zelvora_commands zelvora_bench_support)
