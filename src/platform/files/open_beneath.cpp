/*
 * Opens a folder or a file below a folder descriptor through the raw openat2 system call, so that
 * the kernel itself refuses links and any way out of the folder. Each opener wraps the new
 * descriptor in a UniqueFd and turns errno into an IoError.
 */
#include "platform/files/open_beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

namespace {

// Debian 12's C library has no wrapper for openat2.
int openat2_beneath(int dirfd, const std::string& relative, int flags) {
    struct open_how how {};
    // O_NOFOLLOW and O_CLOEXEC are added to every caller's flags, so a link at the leaf fails too
    // and no child process inherits the descriptor.
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how));
}

}  // namespace

Result<UniqueFd, IoError> open_folder_beneath(int dirfd, const std::string& relative) {
    UniqueFd fd(openat2_beneath(dirfd, relative, O_PATH | O_DIRECTORY));
    if (!fd) return fail(IoError::from_errno(errno));
    return fd;
}

Result<OpenedFile, IoError> open_beneath_for_reading(int dirfd, const std::string& relative) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal device from
    // becoming the controlling terminal.
    UniqueFd fd(openat2_beneath(dirfd, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        if (errno == ENXIO) return fail(IoError::not_regular_file());  // a socket
        return fail(IoError::from_errno(errno));
    }
    return examine_opened(std::move(fd));
}

bool one_call_open_unavailable(const IoError& error) {
    switch (error.os_code()) {
        case ENOSYS:
        case EPERM:
        case EINVAL:
        case E2BIG: return true;
        default: return false;
    }
}

}  // namespace zelvora
