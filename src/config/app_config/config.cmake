# The built-in application configuration and the semantic-version parser.
zelvora_module(config
  SOURCES
    src/config/app_config/app_config.cpp
    src/config/app_config/semver.cpp
  DEPS zelvora_assets)
