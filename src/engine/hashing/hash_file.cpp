#include "engine/hashing/hash_file.hpp"

#include "common/result/sentinels.hpp"

#include <fcntl.h>

namespace zelvora {

Result<bool> FileMatcher::matches(const GamePath& path, std::span<const Entry> candidates, std::stop_token stop) {
    auto file = open_sized_for_reading(path.location());
    if (!file) {
        if (file.error().kind() == IoErrorKind::NotFound) return false;
        return fail(file.error().description());
    }
    return matches_opened(*file, candidates, std::move(stop));
}

Result<bool> FileMatcher::matches(GameFileOpener& files, std::string_view relative, std::span<const Entry> candidates,
                                  std::stop_token stop) {
    auto file = files.open_for_reading(relative);
    if (!file) return fail(std::move(file).error());
    if (!*file) return false;
    return matches_opened(**file, candidates, std::move(stop));
}

Result<bool> FileMatcher::matches_opened(const OpenedFile& file, std::span<const Entry> candidates,
                                         std::stop_token stop) {
    const int fd = file.fd.get();
    const std::uint64_t size = file.size;
    bool size_fits = false;
    for (const Entry& candidate : candidates) size_fits = size_fits || candidate.size == size;
    if (!size_fits) return false;

    // A file of one read gains nothing from a larger read-ahead: spare the system call.
    if (size > HASH_CHUNK_BYTES) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(HASH_CHUNK_BYTES);
    if (sha_) {
        sha_->reset();
    } else {
        sha_.emplace();
    }
    Sha256& sha = *sha_;
    std::uint64_t total = 0;
    for (;;) {
        if (stop.stop_requested()) return fail(cancelled_error());
        const auto got = read_some(fd, std::span<char>(buffer_.get(), HASH_CHUNK_BYTES));
        if (!got) return fail(got.error().description());
        if (*got == 0) break;
        sha.update(std::span<const char>(buffer_.get(), *got));
        total += *got;
        // A read that came back short exactly at the size the file had when it was opened met
        // the end: spare the read that would answer 0 bytes (a small file costs one read).
        if (*got < HASH_CHUNK_BYTES && total == size) break;
    }
    const std::string digest = sha.hex_digest();
    for (const Entry& candidate : candidates) {
        if (candidate.size == size && candidate.sha256 == digest) return true;
    }
    return false;
}

Result<bool> hash_file(const GamePath& path, std::span<const Entry> candidates, std::stop_token stop) {
    return FileMatcher().matches(path, candidates, std::move(stop));
}

}  // namespace zelvora
