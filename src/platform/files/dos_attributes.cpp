#include "platform/files/dos_attributes.hpp"

#include "platform/files/file_attributes.hpp"

#include <sys/xattr.h>

#include <cerrno>

namespace zelvora {

namespace {

std::uint32_t parse_or_zero(const char* value, ssize_t length) {
    if (length <= 0) return 0;
    return parse_dos_attributes(std::string_view(value, static_cast<std::size_t>(length))).value_or(0);
}

}  // namespace

std::uint32_t read_dos_attributes(int fd) {
    char value[256];
    return parse_or_zero(value, ::fgetxattr(fd, kDosAttributesXattr, value, sizeof value));
}

std::uint32_t read_dos_attributes_at(int dirfd, const std::string& name) {
    // A path descriptor cannot be passed to fgetxattr; its /proc entry names the same folder
    // without a lookup by name, and lgetxattr does not follow a link at the leaf.
    std::string path = "/proc/self/fd/" + std::to_string(dirfd) + "/" + name;
    char value[256];
    return parse_or_zero(value, ::lgetxattr(path.c_str(), kDosAttributesXattr, value, sizeof value));
}

Status<IoError> write_dos_attributes(int fd, std::uint32_t attributes) {
    std::string text = format_dos_attributes(attributes);
    if (::fsetxattr(fd, kDosAttributesXattr, text.data(), text.size(), 0) != 0) {
        return fail(IoError::from_errno(errno));
    }
    return done;
}

Status<IoError> clear_dos_attributes(int fd) {
    if (::fremovexattr(fd, kDosAttributesXattr) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return fail(IoError::from_errno(errno));
    }
    return done;
}

}  // namespace zelvora
