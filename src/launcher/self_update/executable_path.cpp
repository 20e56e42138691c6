/*
 * Finds the running executable's path by reading the /proc link, and resolves any path to
 * canonical form with realpath.
 */
#include "launcher/self_update/executable_path.hpp"

#include "platform/files/io_error.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace zelvora {

Result<std::filesystem::path> running_executable_path() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(kRunningExecutableLink, buffer.data(), buffer.size());
        if (length < 0) return fail(IoError::from_errno(errno).description());
        // readlink neither terminates nor reports truncation, so only a result shorter than the
        // buffer is trusted. For example, a 300-byte target read into 256 bytes returns 256, so
        // the buffer grows to 512 and the read repeats.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return std::filesystem::path(buffer);
        }
        // The doubling stops once the buffer reaches 65536 bytes, and the name is then reported as
        // too long.
        if (buffer.size() >= 1 << 16) return fail(IoError::from_errno(ENAMETOOLONG).description());
        buffer.resize(buffer.size() * 2);  // the target may have been cut short
    }
}

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
    // realpath with a null buffer allocates its result with malloc, which is why the deleter is
    // free.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return fail(IoError::from_errno(errno).description());
    return std::filesystem::path(resolved.get());
}

}  // namespace zelvora
