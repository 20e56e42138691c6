#include "platform/files/temp_file_mark.hpp"

#include <sys/xattr.h>

#include <string_view>

namespace zelvora {
namespace {

constexpr std::string_view kMarkValue = "1";

}  // namespace

bool mark_temp_file(int fd) {
    return ::fsetxattr(fd, kTempFileMarkXattr, kMarkValue.data(), kMarkValue.size(), 0) == 0;
}

void clear_temp_file_mark(int fd) { (void)::fremovexattr(fd, kTempFileMarkXattr); }

bool has_temp_file_mark_at(int dirfd, const std::string& name) {
    // As for the stored attributes: the folder's /proc entry names it without a lookup by name,
    // and lgetxattr does not follow a link at the leaf.
    const std::string path = "/proc/self/fd/" + std::to_string(dirfd) + "/" + name;
    return ::lgetxattr(path.c_str(), kTempFileMarkXattr, nullptr, 0) >= 0;
}

}  // namespace zelvora
