#pragma once
// The POSIX steps around the bootstrapper: a private temporary folder, the program written
// into it, run to its end, and the folder removed again.

#include "common/result/result.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace zelvora {

// A new folder ".tmp" + six random characters in `parent`, open only to this user.
Result<std::filesystem::path> create_private_temp_folder(const std::filesystem::path& parent);

// `bytes` as a new file that only this user may read, write and run; a file or link already
// in its place is an error, never followed.
Status<> write_executable_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Runs the program with these arguments (standard streams inherited, no other descriptor) and
// waits for it. Its exit code; death by a signal counts as 128 + the signal's number, as shells
// report it. The error is the system's text when the program cannot be started.
Result<std::uint32_t> run_program_to_exit(const std::filesystem::path& program, std::span<const std::string> arguments);

// Removes the folder and its content without following links; failures are silent.
void remove_folder_tree(const std::filesystem::path& folder);

}  // namespace zelvora
