#pragma once
// Opening, writing and deleting regular files through an anchored path.

#include <string_view>

#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/result.hpp"
#include "platform/files/unique_fd.hpp"

namespace zelvora {

// Read-only; a link, folder, FIFO, socket or device gives "Not a regular file" (a FIFO is never
// waited on).
Result<UniqueFd, IoError> open_for_reading(const AnchoredPath& path);

// Write-only, every write landing at the end; creates the file when missing. Same refusals.
Result<UniqueFd, IoError> open_for_append(const AnchoredPath& path);

// Deletes the leaf itself (a link there is deleted, never its target).
Status<IoError> remove_file(const AnchoredPath& path);

// Writes all of `bytes`, retrying short and interrupted writes.
Status<IoError> write_all(int fd, std::string_view bytes);

// Flushes the file's data and metadata to stable storage.
Status<IoError> sync_file(int fd);

}  // namespace zelvora
