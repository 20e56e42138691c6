zelvora_module(hashing
  SOURCES
    src/update/sha256.cpp
    src/update/hash_file.cpp
  DEPS zelvora_game_folder zelvora_platform OpenSSL::Crypto)
