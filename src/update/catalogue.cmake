zelvora_module(catalogue
  SOURCES
    src/update/site_settings.cpp
    src/update/path_hash_set.cpp
    src/update/manifest_validation.cpp
    src/update/manifest_fetch.cpp
  DEPS zelvora_json zelvora_paths zelvora_text zelvora_url zelvora_http)
