#pragma once
// Removing the previous launcher copy that a self-update left beside the executable. At start
// the program looks for it and, when there is one, a detached thread deletes it as soon as the
// old program has let go of the launcher lock, trying again for about 30 seconds.

#include "common/result/result.hpp"
#include "platform/files/file_faults.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace zelvora {

inline constexpr int CLEANUP_ROUNDS = 60;
inline constexpr std::chrono::milliseconds CLEANUP_INTERVAL{500};

// What makes the previous copy the same file from one look to the next. Linux file systems
// without a birth time leave `created` empty; the inode stands in for it there.
struct FileIdentity {
    std::optional<std::chrono::system_clock::time_point> created;
    std::chrono::system_clock::time_point modified;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct PreviousCleanupSettings {
    // The running executable's path as the system reports it.
    std::function<Result<std::filesystem::path>()> executable_path;
    int rounds = CLEANUP_ROUNDS;
    std::chrono::milliseconds interval = CLEANUP_INTERVAL;
    // The pause after every attempt that does not end the thread.
    std::function<void(std::chrono::milliseconds)> pause;
    // Told, on the thread, when it ends (tests wait for it).
    std::function<void()> on_finished;
    const FileFaults* faults = nullptr;  // tests only
};

// The program's settings: the real executable path, 60 rounds 500 ms apart.
PreviousCleanupSettings default_previous_cleanup_settings();

// Unless another process holds the launcher lock, removes a killed self-update's download
// beside the executable (regular files named launcher_download_prefix + six characters of the
// temporary files' alphabet, never through a link) and a lock file that no process holds.
// Nothing else in that folder is touched: it may be anybody's. Then starts the removal thread
// when a previous copy exists as a regular file. Silent about every failure; gives whether a
// thread started. A thread that the system refuses to start ends the program.
bool spawn_previous_cleanup(PreviousCleanupSettings settings);

// The thread's body: at most `rounds` attempts, each taking the lock, deleting the copy while
// it is still the one remembered, and hiding it when it cannot be deleted.
void remove_previous_copy(const std::filesystem::path& lock, const std::filesystem::path& previous,
                          const FileIdentity& identity, const PreviousCleanupSettings& settings);

}  // namespace zelvora
