# The shell helpers of scripts/.
add_test(NAME running_from COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/running_from_test.sh)
# scripts/run refusing a second start while the demo runs, in a scratch tree with stand-ins for
# the build (nothing real is built).
add_test(NAME demo_start COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/demo_start_test.sh)
# scripts/setup beside another package installation or another set-up, in a scratch tree with
# stand-ins for apt-get, dpkg-query and npm (nothing is installed); as root also with its lock
# files on a btrfs image it mounts. Its waits take a few seconds each, twice over with btrfs:
# about three minutes on a loaded machine.
add_test(NAME setup_waits_its_turn COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/setup_test.sh)
set_tests_properties(setup_waits_its_turn PROPERTIES TIMEOUT 900)
# The demo site's object hold, which the end-to-end tests use to act in the middle of a transfer.
add_test(NAME demo_site_hold COMMAND ${CMAKE_SOURCE_DIR}/tests/scripts/demo_hold_test.sh $<TARGET_FILE:demo_site>)
