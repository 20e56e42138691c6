#include "platform/processes/spawn_detached.hpp"

#include "platform/processes/spawn_settings.hpp"

#include <spawn.h>

#include <string>

extern char** environ;

namespace zelvora {

Status<IoError> spawn_detached(const std::filesystem::path& executable) {
    SpawnSettings setup;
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
