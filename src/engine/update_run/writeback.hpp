#pragma once
// Starting the write of a file's dirty pages without waiting for it, so that the flush to stable
// storage that must come before the file is moved into place finds less left to do.

#include <cstdint>

namespace zelvora {

// Only a hint: nothing is reported, the flush that follows reports any error. `bytes` 0 means
// to the end of the file.
void start_writeback(int fd, std::uint64_t offset = 0, std::uint64_t bytes = 0);

}  // namespace zelvora
