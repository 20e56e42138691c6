# A value or an error text, and the error kinds that steer a run: headers only, used by every layer.
add_library(zelvora_result INTERFACE)
target_sources(zelvora_result INTERFACE
  ${CMAKE_SOURCE_DIR}/src/common/result/result.hpp
  ${CMAKE_SOURCE_DIR}/src/common/result/sentinels.hpp)
target_include_directories(zelvora_result INTERFACE ${CMAKE_SOURCE_DIR}/src)
