/*
 * Reads from a file descriptor into the caller's buffer, retrying reads cut short by a signal and
 * turning other errors into text.
 */
#include "common/json/fd_byte_source.hpp"

#include "platform/files/io_error.hpp"

#include <cerrno>
#include <unistd.h>

namespace zelvora {

Result<std::size_t> FdByteSource::read_some(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return fail(IoError::from_errno(errno).description());
    }
}

}  // namespace zelvora
