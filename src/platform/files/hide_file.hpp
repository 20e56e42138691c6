#pragma once
// Adding the hidden attribute to a regular file while keeping its other attributes.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"

#include <filesystem>

namespace zelvora {

// A folder, link, FIFO, socket or device gives "Not a regular file"; a file already hidden is
// left as it is.
Status<IoError> hide_regular_file(const AnchoredPath& path);
Status<IoError> hide_regular_file(const std::filesystem::path& path);

// The same for a file that is already open.
Status<IoError> hide_open_file(int fd);

}  // namespace zelvora
