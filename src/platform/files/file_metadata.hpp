#pragma once
// Metadata of a path read without following a link.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvora {

enum class FileKind { Regular, Directory, SymbolicLink, Other /* FIFO, socket, device */ };

struct FileMetadata {
    FileKind kind = FileKind::Other;
    // Directory 0x10, symbolic link 0x400, plus the stored DOS bits; "normal" 0x80 when no other bit is set.
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::chrono::system_clock::time_point modified;
    // Birth time; empty where the file system does not keep one.
    std::optional<std::chrono::system_clock::time_point> created;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;

    bool is_folder_or_link() const { return (attributes & 0x410) != 0; }
    bool is_regular() const { return kind == FileKind::Regular; }
};

// The entry `name` inside the folder `dirfd`.
Result<FileMetadata, IoError> metadata_at(int dirfd, const std::string& name);

// Only the kind of the entry itself (a link is not followed): what walking a path needs, without
// the cost of reading the stored attributes.
Result<FileKind, IoError> kind_at(int dirfd, const std::string& name);

// The leaf of an anchored path; ENOENT while its folder is missing.
Result<FileMetadata, IoError> metadata(const AnchoredPath& path);

// As metadata(), but a folder, link, FIFO, socket or device gives "Not a regular file".
Result<FileMetadata, IoError> regular_file_metadata(const AnchoredPath& path);
Result<FileMetadata, IoError> regular_file_metadata(const std::filesystem::path& path);

}  // namespace zelvora
