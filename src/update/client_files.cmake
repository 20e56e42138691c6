zelvora_module(client_files
  SOURCES
    src/update/client_language.cpp
    src/update/language_variants.cpp
    src/update/settings_files.cpp
  DEPS zelvora_game_folder zelvora_text zelvora_platform ICU::uc)
