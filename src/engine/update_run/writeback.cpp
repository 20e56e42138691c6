/*
 * Asks the kernel to begin writing back a file range's dirty pages, and ignores the result.
 */
#include "engine/update_run/writeback.hpp"

#include <fcntl.h>

namespace zelvora {

void start_writeback(int fd, std::uint64_t offset, std::uint64_t bytes) {
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
}

}  // namespace zelvora
