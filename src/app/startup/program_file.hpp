#pragma once
// The path of the running program file.

#include "common/result/result.hpp"

#include <filesystem>

namespace zelvora {

// The canonical path of /proc/self/exe; fails when the file has been removed or replaced.
Result<std::filesystem::path> running_program_file();

}  // namespace zelvora
