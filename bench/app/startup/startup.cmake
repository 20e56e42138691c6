# Start-up time: the launcher with probes, measured by bench/app/startup/startup.sh.
add_executable(bench_startup_probe ${CMAKE_SOURCE_DIR}/bench/app/startup/startup_probe.cpp)
target_link_libraries(bench_startup_probe PRIVATE zelvora_app)
