# Idle cost of the launcher (scripts/bench idle): bench/app/idle/idle.sh runs the start-up probe
# under a virtual display against the local demo site, with the probe and the site this build
# folder holds (the target builds them first).
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_idle
  CONTENT "#!/bin/sh\nZELVORA_BENCH_BUILD=\"${CMAKE_BINARY_DIR}\" exec \"${CMAKE_SOURCE_DIR}/bench/app/idle/idle.sh\" \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_target(bench_idle DEPENDS bench_startup_probe demo_site)
