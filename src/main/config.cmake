# The built-in application configuration and the semantic-version parser.
zelvora_module(config
  SOURCES
    src/main/app_config.cpp
    src/main/semver.cpp
  DEPS zelvora_assets)
