#pragma once
// Test seam for file operations: a test passes one of these to make an operation fail as the
// system would (CI runs as root, so permission bits cannot produce "access denied"), or to act
// in the gap between two system calls. Production code passes none.

#include <string_view>

namespace zelvora {

enum class FileOp {
    Metadata,
    OpenRead,
    OpenAppend,
    OpenLock,
    Read,
    CreateTemp,
    CreateFolder,
    Write,
    Sync,
    Move,
    Remove,
};

class FileFaults {
public:
    virtual ~FileFaults() = default;
    // An errno that `op` on the entry `name` fails with, or 0 to let it run.
    virtual int inject(FileOp op, std::string_view name) const = 0;
    // Runs after a lock file is opened and before it is locked.
    virtual void between_open_and_lock(std::string_view name) const { (void)name; }
};

}  // namespace zelvora
