#include "platform/files/file_access.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

// O_NONBLOCK keeps a FIFO from blocking the open; the look at the open file after it refuses
// anything that is not a regular file.
Result<OpenedFile, IoError> open_regular(const AnchoredPath& path, FileOp op, int flags) {
    if (int fault = path.injected_fault(op)) return fail(IoError::from_errno(fault));
    auto dir = path.folder();
    if (!dir) return fail(std::move(dir).error());
    UniqueFd fd(::openat(*dir, path.leaf().c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd) {
        // The leaf is one name, so ELOOP can only mean that it is a link.
        if (errno == ELOOP) return fail(IoError::not_regular_file());
        // A write-only, non-blocking open of a FIFO that nobody reads fails with ENXIO.
        if (errno == ENXIO) return fail(IoError::not_regular_file());
        return fail(IoError::from_errno(errno));
    }
    return examine_opened(std::move(fd));
}

Result<UniqueFd, IoError> descriptor_of(Result<OpenedFile, IoError> file) {
    if (!file) return fail(std::move(file).error());
    return std::move(file->fd);
}

}  // namespace

Result<UniqueFd, IoError> open_for_reading(const AnchoredPath& path) {
    return descriptor_of(open_sized_for_reading(path));
}

Result<OpenedFile, IoError> open_sized_for_reading(const AnchoredPath& path) {
    return open_regular(path, FileOp::OpenRead, O_RDONLY);
}

Result<UniqueFd, IoError> open_for_append(const AnchoredPath& path) {
    return descriptor_of(open_regular(path, FileOp::OpenAppend, O_WRONLY | O_APPEND | O_CREAT));
}

Result<UniqueFd, IoError> open_path(const std::filesystem::path& path, int flags, mode_t mode) {
    for (;;) {
        UniqueFd fd(::open(path.c_str(), flags, mode));
        if (fd) return fd;
        if (errno != EINTR) return fail(IoError::from_errno(errno));
    }
}

Result<OpenedFile, IoError> examine_opened(UniqueFd fd) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(IoError::from_errno(errno));
    if (!S_ISREG(info.st_mode)) return fail(IoError::not_regular_file());
    return OpenedFile{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

Status<IoError> remove_file(const AnchoredPath& path) {
    if (int fault = path.injected_fault(FileOp::Remove)) return fail(IoError::from_errno(fault));
    auto dir = path.folder();
    if (!dir) return fail(std::move(dir).error());
    if (::unlinkat(*dir, path.leaf().c_str(), 0) != 0) return fail(IoError::from_errno(errno));
    return done;
}

Result<std::size_t, IoError> read_some(int fd, std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return fail(IoError::from_errno(errno));
    }
}

Status<IoError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(IoError::from_errno(errno));
        }
        if (written == 0) return fail(IoError::from_errno(EIO));  // never for a regular file; no endless loop
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return done;
}

Status<IoError> sync_file(int fd) {
    if (::fsync(fd) != 0) return fail(IoError::from_errno(errno));
    return done;
}

}  // namespace zelvora
