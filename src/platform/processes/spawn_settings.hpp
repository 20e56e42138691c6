#pragma once
// The attributes and file actions of one posix_spawn, released on every path.

#include <spawn.h>

#include <filesystem>

namespace zelvora {

// The child gets every signal's default action and an empty signal mask (ignored signals and
// the mask would otherwise be inherited across exec), and only the standard streams: a lock or
// socket of ours must not live on in it.
class SpawnSettings {
public:
    SpawnSettings();
    ~SpawnSettings();
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    // 0 or the errno of the first step that failed. `working_folder`, when given, is where the
    // child starts; without it the child keeps this process's working folder.
    int prepare(const std::filesystem::path* working_folder = nullptr);

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
    bool attributes_ok_ = false;
    bool actions_ok_ = false;
};

}  // namespace zelvora
