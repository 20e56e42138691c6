#pragma once
// Opening a path below a folder descriptor in one system call: openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS (Linux 5.6 and later), where the kernel refuses a link on any component
// and any way out of the folder. It does in one call what walking the path one component at a
// time through descriptors does.

#include "common/result/result.hpp"
#include "platform/files/file_access.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/unique_fd.hpp"

#include <string>

namespace zelvora {

// The folder `relative` below `dirfd`, as a path descriptor. A link on the way fails with ELOOP,
// a file on the way or at the end with ENOTDIR.
Result<UniqueFd, IoError> open_folder_beneath(int dirfd, const std::string& relative);

// The file `relative` below `dirfd`, read-only, with the size it had when opened. A link on the
// way fails with ELOOP; a folder, FIFO, socket or device at the end gives "Not a regular file"
// (a FIFO is never waited on).
Result<OpenedFile, IoError> open_beneath_for_reading(int dirfd, const std::string& relative);

// Whether an error of the two functions above means that the call itself is not there: a kernel
// without openat2 (ENOSYS), or a sandbox's system-call filter that refuses it (EPERM, ENOSYS) or
// a kernel that knows none of its flags (EINVAL, E2BIG). Callers then walk the path instead.
bool one_call_open_unavailable(const IoError& error);

}  // namespace zelvora
