#pragma once
// Where the running launcher executable is.

#include "common/result/result.hpp"

#include <filesystem>

namespace zelvora {

// The link through which the system names the running program's file.
inline constexpr const char* kRunningExecutableLink = "/proc/self/exe";

// The path the system reports for the running executable (/proc/self/exe's target).
Result<std::filesystem::path> running_executable_path();

// The canonical form of a path: absolute, with every link resolved.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

}  // namespace zelvora
