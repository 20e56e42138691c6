#include "engine/hashing/hash_file.hpp"

#include "platform/files/file_access.hpp"
#include "platform/files/sentinels.hpp"
#include "engine/hashing/sha256.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace zelvora {

Result<bool> hash_file(const GamePath& path, std::span<const Entry> candidates, std::stop_token stop) {
    auto file = open_for_reading(path.location());
    if (!file) {
        if (file.error().kind() == IoErrorKind::NotFound) return false;
        return fail(file.error().description());
    }
    const int fd = file->get();

    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(IoError::from_errno(errno).description());
    const auto size = static_cast<std::uint64_t>(info.st_size);
    bool size_fits = false;
    for (const Entry& candidate : candidates) size_fits = size_fits || candidate.size == size;
    if (!size_fits) return false;

    // A file of one read gains nothing from a larger read-ahead: spare the system call.
    if (size > HASH_CHUNK_BYTES) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 sha;
    const auto buffer = std::make_unique_for_overwrite<char[]>(HASH_CHUNK_BYTES);
    for (;;) {
        if (stop.stop_requested()) return fail(cancelled_error());
        const ssize_t got = ::read(fd, buffer.get(), HASH_CHUNK_BYTES);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(IoError::from_errno(errno).description());
        }
        if (got == 0) break;
        sha.update(std::span<const char>(buffer.get(), static_cast<std::size_t>(got)));
    }
    const std::string digest = sha.hex_digest();
    for (const Entry& candidate : candidates) {
        if (candidate.size == size && candidate.sha256 == digest) return true;
    }
    return false;
}

}  // namespace zelvora
