zelvora_module(hashing
  SOURCES
    src/engine/hashing/sha256.cpp
    src/engine/hashing/hash_file.cpp
  DEPS zelvora_records zelvora_game_folder zelvora_platform OpenSSL::Crypto)
