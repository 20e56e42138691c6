# The progress record that the page shows, and where the engine sends it.
zelvora_module(progress
  SOURCES src/engine/progress/patch_state.cpp
  DEPS zelvora_records)
