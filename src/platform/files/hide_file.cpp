#include "platform/files/hide_file.hpp"

#include "platform/files/dos_attributes.hpp"
#include "platform/files/file_attributes.hpp"
#include "platform/files/file_metadata.hpp"
#include "platform/files/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

Status<IoError> hide_open_file(int fd) {
    std::uint32_t stored = read_dos_attributes(fd);
    if (stored & kAttributeHidden) return done;
    std::uint32_t hidden = with_hidden_attribute(stored);
    auto written = write_dos_attributes(fd, hidden);
    if (written || written.error().os_code() != EACCES) return written;

    // User extended attributes need write permission. The owner of a read-only file lifts it
    // for the one call and puts the mode back, so the file stays read-only.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & S_IWUSR)) return written;
    mode_t mode = info.st_mode & 07777;
    if (::fchmod(fd, mode | S_IWUSR) != 0) return written;
    auto retried = write_dos_attributes(fd, hidden);
    if (::fchmod(fd, mode) != 0 && retried) return fail(IoError::from_errno(errno));
    return retried;
}

Status<IoError> hide_regular_file(const AnchoredPath& path) {
    auto before = regular_file_metadata(path);
    if (!before) return fail(std::move(before).error());
    if (before->attributes & kAttributeHidden) return done;

    auto dir = path.folder();
    if (!dir) return fail(std::move(dir).error());
    UniqueFd fd(::openat(*dir, path.leaf().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return fail(errno == ELOOP ? IoError::not_regular_file() : IoError::from_errno(errno));
    // The entry may have been swapped since it was checked; change only the file that was checked.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(IoError::from_errno(errno));
    if (!S_ISREG(info.st_mode) || info.st_dev != before->device || info.st_ino != before->inode) {
        return fail(IoError::not_regular_file());
    }
    return hide_open_file(fd.get());
}

Status<IoError> hide_regular_file(const std::filesystem::path& path) {
    auto anchored = AnchoredPath::from_path(path);
    if (!anchored) return fail(std::move(anchored).error());
    return hide_regular_file(*anchored);
}

}  // namespace zelvora
