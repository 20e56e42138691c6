# The shell helpers of scripts/.
add_test(NAME running_from COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/running_from_test.sh)
