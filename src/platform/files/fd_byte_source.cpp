/*
 * Adapts zelvora::read_some on the borrowed descriptor to ByteSource, passing errors on as their
 * description text.
 */
#include "platform/files/fd_byte_source.hpp"

#include "platform/files/file_access.hpp"

namespace zelvora {

Result<std::size_t> FdByteSource::read_some(std::span<char> buffer) {
    auto got = zelvora::read_some(fd_, buffer);
    if (!got) return fail(got.error().description());
    return *got;
}

}  // namespace zelvora
