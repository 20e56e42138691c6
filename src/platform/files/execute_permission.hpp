#pragma once
// The execute permission of the game's launch file. Files are written with the mode a new file
// gets under the umask (read and write, never execute), but the kernel starts only a file that
// is marked executable.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"

#include <sys/types.h>

namespace zelvora {

// `mode` with execute added for the owner, and for the group and others where they may read:
// the umask that took their read permission takes their execute permission too.
mode_t with_execute_for_readers(mode_t mode);

// Adds those bits to an open file (a new launch file before it is moved into place).
Status<IoError> add_execute_for_readers(int fd);

// The regular file at `path`, opened without following a link, gets the owner's execute bit
// when this process's user owns it and the bit is missing; a file of another user is left as it
// is. A link, folder or other kind there gives "Not a regular file" and is not changed.
Status<IoError> add_owner_execute(const AnchoredPath& path);

}  // namespace zelvora
