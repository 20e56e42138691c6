#include "update/fd_byte_source.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace zelvora {
namespace {

std::string os_error_text(int code) {
    char text[256];
    // GNU strerror_r: the result may or may not be the buffer.
    const char* message = strerror_r(code, text, sizeof text);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

Result<std::size_t> FdByteSource::read_some(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return fail(os_error_text(errno));
    }
}

}  // namespace zelvora
