#pragma once
// Reading and writing the attribute bits kept in "user.DOSATTRIB".

#include "common/result/result.hpp"
#include "platform/files/io_error.hpp"

#include <cstdint>
#include <string>

namespace zelvora {

// The stored bits of an open file; 0 when none are stored or they cannot be read (a file system
// without user extended attributes, an unreadable value).
std::uint32_t read_dos_attributes(int fd);

// The stored bits of the entry `name` in the folder `dirfd`, without following a link at `name`
// and without opening the entry (so an unreadable file or a FIFO is no obstacle).
std::uint32_t read_dos_attributes_at(int dirfd, const std::string& name);

Status<IoError> write_dos_attributes(int fd, std::uint32_t attributes);

// "Normal" attributes: removes the stored value; a file without one is already normal.
Status<IoError> clear_dos_attributes(int fd);

}  // namespace zelvora
