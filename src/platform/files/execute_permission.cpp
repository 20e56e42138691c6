#include "platform/files/execute_permission.hpp"

#include "platform/files/file_access.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {
namespace {

Status<IoError> change_mode(int fd, mode_t from, mode_t to) {
    if (to == from) return done;
    if (::fchmod(fd, to) != 0) return fail(IoError::from_errno(errno));
    return done;
}

}  // namespace

mode_t with_execute_for_readers(mode_t mode) {
    mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return mode;
}

Status<IoError> add_execute_for_readers(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(IoError::from_errno(errno));
    const mode_t mode = info.st_mode & 07777;
    return change_mode(fd, mode, with_execute_for_readers(mode));
}

Status<IoError> add_owner_execute(const AnchoredPath& path) {
    // Opened through its folder's descriptor without following a link: the mode changes on the
    // file that was opened, whatever is swapped in under its name meanwhile.
    auto fd = open_for_reading(path);
    if (!fd) return fail(std::move(fd).error());
    struct stat info {};
    if (::fstat(fd->get(), &info) != 0) return fail(IoError::from_errno(errno));
    if (info.st_uid != ::geteuid()) return done;
    const mode_t mode = info.st_mode & 07777;
    return change_mode(fd->get(), mode, mode | S_IXUSR);
}

}  // namespace zelvora
