/*
 * Fills one posix_spawn attribute set and file-action list: an empty signal mask, the default
 * action for every signal, an optional change of folder, and closing every descriptor above
 * standard error. The destructor frees only what the constructor managed to set up.
 */
#include "platform/processes/spawn_settings.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace zelvora {

SpawnSettings::SpawnSettings() {
    attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
    actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
}

SpawnSettings::~SpawnSettings() {
    if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
    if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
}

int SpawnSettings::prepare(const std::filesystem::path* working_folder) {
    // If either init failed, the object cannot be used, and this is reported as ENOMEM.
    if (!attributes_ok_ || !actions_ok_) return ENOMEM;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (int error = ::posix_spawnattr_setsigmask(&attributes_, &none)) return error;
    if (int error = ::posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
    // Without these flags, posix_spawn ignores the mask and the default set above.
    if (int error = ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
        return error;
    }
    if (working_folder) {
        if (int error = ::posix_spawn_file_actions_addchdir_np(&actions_, working_folder->c_str())) return error;
    }
    // Starting at descriptor 3 keeps 0, 1 and 2, which are the standard streams. Both _np actions
    // are glibc extensions.
    return ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
}

}  // namespace zelvora
