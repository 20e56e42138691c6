zelvora_module(platform
  SOURCES
    src/platform/files/io_error.cpp
    src/platform/files/file_attributes.cpp
    src/platform/files/dos_attributes.cpp
    src/platform/files/anchored_path.cpp
    src/platform/files/file_metadata.cpp
    src/platform/files/file_access.cpp
    src/platform/files/execute_permission.cpp
    src/platform/files/open_beneath.cpp
    src/platform/files/hide_file.cpp
    src/platform/files/lock_file.cpp
    src/platform/files/temp_file_mark.cpp
    src/platform/files/temp_file.cpp
    src/platform/files/fd_byte_source.cpp
  DEPS zelvora_result zelvora_json
)
