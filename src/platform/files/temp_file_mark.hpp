#pragma once
// The mark our temporary files carry while they are temporary: an extended attribute set when
// the file is made and taken off when it is moved into place. A leftover of a killed process is
// told by it from another program's file of the same name shape (".tmp" and six characters is
// what mkstemp makes too), so only files we made are ever swept. A file system without user
// extended attributes keeps no mark: our leftovers stay there rather than a stranger's file going.

#include <string>

namespace zelvora {

inline constexpr const char* kTempFileMarkXattr = "user.zelvora.temporary";

// Marks a file we just created; false when the file system keeps no mark (or refuses it).
bool mark_temp_file(int fd);

// Takes the mark off a file that stops being temporary. A file without one is fine.
void clear_temp_file_mark(int fd);

// Whether the entry `name` of the folder `dirfd` carries the mark, read without following a
// link at `name` and without opening the entry.
bool has_temp_file_mark_at(int dirfd, const std::string& name);

}  // namespace zelvora
