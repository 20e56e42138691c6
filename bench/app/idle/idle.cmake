# Idle cost of the launcher (scripts/bench idle): bench/app/idle/idle.sh runs the start-up probe
# under a virtual display against the local demo site.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench_idle
  CONTENT "#!/bin/sh\nexec \"${CMAKE_SOURCE_DIR}/bench/app/idle/idle.sh\" \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_target(bench_idle DEPENDS bench_startup_probe demo_site)
