#include "platform/processes/spawn_detached.hpp"

#include <spawn.h>
#include <signal.h>

#include <string>

extern char** environ;

namespace zelvora {
namespace {

class SpawnSetup {
public:
    SpawnSetup() {
        actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnSetup() {
        if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
        if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int prepare() {
        if (!actions_ok_ || !attributes_ok_) return ENOMEM;
        // Only the standard streams: a lock or socket of ours must not live on in the child.
        if (int error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return error;
        // Ignored signals and the mask would otherwise be inherited across exec.
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        if (int error = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
        if (int error = ::posix_spawnattr_setsigmask(&attributes_, &none)) return error;
        return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool actions_ok_ = false;
    bool attributes_ok_ = false;
};

}  // namespace

Status<IoError> spawn_detached(const std::filesystem::path& executable) {
    SpawnSetup setup;
    if (int error = setup.prepare()) return fail(IoError::from_errno(error));
    std::string path = executable.native();
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    // glibc's posix_spawn reports a failed exec as its result, so a file that cannot run fails here.
    if (int error = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attributes(), argv, environ)) {
        return fail(IoError::from_errno(error));
    }
    return done;
}

}  // namespace zelvora
