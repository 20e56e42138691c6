/*
 * Resolves the running executable's link with realpath to a canonical path, and frees the buffer
 * that realpath allocates.
 */
#include "app/startup/program_file.hpp"

#include "launcher/self_update/executable_path.hpp"
#include "platform/files/io_error.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace zelvora {

Result<std::filesystem::path> running_program_file() {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(kRunningExecutableLink, nullptr), &std::free);
    // realpath sets errno when it fails, and that errno becomes the error's text.
    if (!resolved) return fail(IoError::from_errno(errno).description());
    return std::filesystem::path(resolved.get());
}

}  // namespace zelvora
