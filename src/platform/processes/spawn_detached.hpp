#pragma once
// Starting a program that this process does not wait for.

#include "common/result/result.hpp"
#include "platform/files/io_error.hpp"

#include <filesystem>

namespace zelvora {

// Starts `executable` with no arguments (argv[0] is the path), this process's working folder,
// environment and standard streams, default signal handling and an empty signal mask; no other
// descriptor is passed on. A failure of the exec itself (a missing file, one that is not an
// executable) is reported here, not in the child.
Status<IoError> spawn_detached(const std::filesystem::path& executable);

}  // namespace zelvora
