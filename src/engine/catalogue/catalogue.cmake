zelvora_module(catalogue
  SOURCES
    src/engine/catalogue/site_settings.cpp
    src/engine/catalogue/path_hash_set.cpp
    src/engine/catalogue/manifest_validation.cpp
    src/engine/catalogue/manifest_fetch.cpp
  DEPS zelvora_records zelvora_paths zelvora_text zelvora_url zelvora_http)
