zelvora_test(launcher_stats
  SOURCES tests/launcher/stats/launcher_stats_test.cpp
  DEPS zelvora_launcher_stats zelvora_test_support)
zelvora_test(stats SOURCES tests/launcher/stats/stats_test.cpp DEPS zelvora_launcher_stats)
