zelvora_module(client_files
  SOURCES
    src/engine/client_files/client_language.cpp
    src/engine/client_files/language_variants.cpp
    src/engine/client_files/settings_files.cpp
  DEPS zelvora_records zelvora_paths zelvora_game_folder zelvora_text zelvora_utf8 zelvora_platform ICU::uc)
