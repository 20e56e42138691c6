#pragma once
// Lock files between processes: a regular file held with an exclusive flock, hidden, and
// deleted by its holder on release. A holder that dies leaves an unheld file behind, which
// the next open takes over and remove_unheld_lock deletes.

#include "common/result/result.hpp"
#include "platform/files/anchored_path.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/unique_fd.hpp"

#include <filesystem>
#include <string>

namespace zelvora {

class LockFile {
public:
    LockFile(LockFile&&) noexcept = default;
    LockFile& operator=(LockFile&& other) noexcept;
    ~LockFile() { release(); }

    // Deletes the file while still holding it, then lets it go. May run on another thread than
    // the one that took the lock.
    void release();
    bool held() const { return fd_.valid(); }

private:
    friend Result<LockFile, IoError> open_regular_file(const AnchoredPath& path, bool create);
    LockFile(UniqueFd folder, std::string name, UniqueFd fd)
        : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd)) {}

    UniqueFd folder_;
    std::string name_;
    UniqueFd fd_;
};

// Opens and locks the file, creating it when `create` is set. A folder, link, FIFO, socket or
// device gives "Not a regular file"; a lock that someone else holds gives an error for which
// is_lock_refused() is true. The descriptor is not inherited by child processes.
Result<LockFile, IoError> open_regular_file(const AnchoredPath& path, bool create);
Result<LockFile, IoError> open_regular_file(const std::filesystem::path& path, bool create);

// Deletes a lock file that nobody holds; a held one, anything but a regular file, and every
// failure are left alone.
void remove_unheld_lock(const AnchoredPath& path);
void remove_unheld_lock(const std::filesystem::path& path);

}  // namespace zelvora
