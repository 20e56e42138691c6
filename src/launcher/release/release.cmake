# The launcher release description: reading, field checks, the Ed25519 signature, the fetch.
zelvora_module(release
  SOURCES
    src/launcher/release/release.cpp
    src/launcher/release/release_signature.cpp
    src/launcher/release/launcher_site.cpp
    src/launcher/release/release_fetch.cpp
  DEPS zelvora_json zelvora_http zelvora_base64 zelvora_config OpenSSL::Crypto)
