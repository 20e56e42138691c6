# The server statistics and their fetch for the page.
zelvora_module(launcher_stats
  SOURCES
    src/launcher/stats/stats.cpp
    src/launcher/stats/launcher_stats.cpp
  DEPS zelvora_release zelvora_json zelvora_http)
