include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
add_executable(bench_catalogue ${CMAKE_SOURCE_DIR}/bench/engine/catalogue/catalogue_bench.cpp
  ${CMAKE_SOURCE_DIR}/bench/engine/catalogue/hostile_catalogues.cpp)
target_link_libraries(bench_catalogue PRIVATE zelvora_catalogue zelvora_journal zelvora_bench_support nlohmann_json::nlohmann_json)
