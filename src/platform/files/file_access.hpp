#pragma once
// Opening, writing and deleting regular files, through an anchored path where there is one.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/unique_fd.hpp"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace zelvora {

// An open regular file and the size that it had when it was opened.
struct OpenedFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// Read-only; a link, folder, FIFO, socket or device gives "Not a regular file" (a FIFO is never
// waited on).
Result<UniqueFd, IoError> open_for_reading(const AnchoredPath& path);
// The same, keeping the size that the open's own look at the file read.
Result<OpenedFile, IoError> open_sized_for_reading(const AnchoredPath& path);

// What a just-opened descriptor is: a regular file with its size, else "Not a regular file".
Result<OpenedFile, IoError> examine_opened(UniqueFd fd);

// Write-only, every write landing at the end; creates the file when missing. Same refusals.
Result<UniqueFd, IoError> open_for_append(const AnchoredPath& path);

// Opens `path` as written with exactly `flags` (and `mode` for a file that O_CREAT makes),
// retried while interrupted. For the few paths that are not anchored at a folder descriptor: the
// game folder itself, the launcher's own files and its temporary folder.
Result<UniqueFd, IoError> open_path(const std::filesystem::path& path, int flags, mode_t mode = 0);

// Deletes the leaf itself (a link there is deleted, never its target).
Status<IoError> remove_file(const AnchoredPath& path);

// One read into `buffer`, retried while interrupted: the count read, 0 at the end of the file.
Result<std::size_t, IoError> read_some(int fd, std::span<char> buffer);

// Writes all of `bytes`, retrying short and interrupted writes.
Status<IoError> write_all(int fd, std::string_view bytes);

// Flushes the file's data and metadata to stable storage.
Status<IoError> sync_file(int fd);

}  // namespace zelvora
