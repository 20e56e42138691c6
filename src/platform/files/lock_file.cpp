#include "platform/files/lock_file.hpp"

#include "platform/files/file_metadata.hpp"
#include "platform/files/hide_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

// A releasing holder deletes the file it holds, so the file we locked may no longer be the one
// the name leads to; each retry means someone else made progress, so a few suffice.
constexpr int kLockAttempts = 16;

bool names_same_file(int dirfd, const std::string& name, int fd) {
    struct stat by_name {};
    struct stat by_fd {};
    return ::fstatat(dirfd, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &by_fd) == 0 &&
           by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

}  // namespace

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        release();
        folder_ = std::move(other.folder_);
        name_ = std::move(other.name_);
        fd_ = std::move(other.fd_);
    }
    return *this;
}

void LockFile::release() {
    if (!fd_.valid()) return;
    // Unlink first, while the lock still keeps every cooperating process away from the name;
    // the check spares a file that someone outside the protocol put there.
    if (names_same_file(folder_.get(), name_, fd_.get())) ::unlinkat(folder_.get(), name_.c_str(), 0);
    fd_.reset();
    folder_.reset();
}

Result<LockFile, IoError> open_regular_file(const AnchoredPath& path, bool create) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        auto existing = metadata(path);
        if (!existing) {
            if (!create || existing.error().kind() != IoErrorKind::NotFound) return fail(std::move(existing).error());
        } else if (!existing->is_regular()) {
            return fail(IoError::not_regular_file());
        }

        if (int fault = path.injected_fault(FileOp::OpenLock)) return fail(IoError::from_errno(fault));
        auto folder = path.duplicate_folder();
        if (!folder) return fail(std::move(folder).error());
        int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
        UniqueFd fd(::openat(folder->get(), path.leaf().c_str(), flags, 0666));
        if (!fd) return fail(errno == ELOOP ? IoError::not_regular_file() : IoError::from_errno(errno));
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) return fail(IoError::from_errno(errno));
        if (!S_ISREG(info.st_mode)) return fail(IoError::not_regular_file());

        if (path.faults()) path.faults()->between_open_and_lock(path.leaf());
        // flock belongs to the open file description: a child never shares it (O_CLOEXEC), and
        // no other close in this process drops it, unlike fcntl record locks.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return fail(IoError::lock_refused());
            return fail(IoError::from_errno(errno));
        }
        if (!names_same_file(folder->get(), path.leaf(), fd.get())) continue;

        (void)hide_open_file(fd.get());  // cosmetic; a file system without user attributes is fine
        return LockFile(std::move(*folder), path.leaf(), std::move(fd));
    }
    return fail(IoError::lock_refused());
}

Result<LockFile, IoError> open_regular_file(const std::filesystem::path& path, bool create) {
    auto anchored = AnchoredPath::from_path(path);
    if (!anchored) return fail(std::move(anchored).error());
    return open_regular_file(*anchored, create);
}

void remove_unheld_lock(const AnchoredPath& path) {
    auto existing = metadata(path);
    if (!existing || !existing->is_regular()) return;
    // Taking the lock succeeds only when nobody holds it; dropping it at once deletes the file.
    (void)open_regular_file(path, false);
}

void remove_unheld_lock(const std::filesystem::path& path) {
    auto anchored = AnchoredPath::from_path(path);
    if (anchored) remove_unheld_lock(*anchored);
}

}  // namespace zelvora
