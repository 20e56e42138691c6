#include "platform/processes/process_starter.hpp"

#include "platform/files/io_error.hpp"
#include "platform/processes/program_search.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace zelvora {
namespace {

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(pid_t pid) : pid_(pid) {}

    bool has_exited() override {
        if (exited_) return true;
        int status = 0;
        pid_t answered;
        do {
            answered = waitpid(pid_, &status, WNOHANG);
        } while (answered < 0 && errno == EINTR);
        // ECHILD: the process is no child of ours any more, so it has ended and was collected
        // elsewhere; waiting for it again can never succeed.
        if (answered == pid_ || (answered < 0 && errno == ECHILD)) exited_ = true;
        return exited_;
    }

private:
    pid_t pid_;
    bool exited_ = false;
};

// The attributes and file actions of one spawn, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        attributes_ok_ = posix_spawnattr_init(&attributes_) == 0;
        actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup() {
        if (attributes_ok_) posix_spawnattr_destroy(&attributes_);
        if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 or the errno of the first step that failed.
    int prepare(const std::filesystem::path& working_folder) {
        if (!attributes_ok_ || !actions_ok_) return ENOMEM;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        if (int error = posix_spawnattr_setsigmask(&attributes_, &none)) return error;
        if (int error = posix_spawnattr_setsigdefault(&attributes_, &all)) return error;
        if (int error = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) {
            return error;
        }
        if (int error = posix_spawn_file_actions_addchdir_np(&actions_, working_folder.c_str())) return error;
        return posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
    bool attributes_ok_ = false;
    bool actions_ok_ = false;
};

}  // namespace

Result<std::unique_ptr<ChildProcess>> PosixProcessStarter::start(const ProcessStart& start) {
    SpawnSetup setup;
    if (int error = setup.prepare(start.working_folder)) return fail(IoError::from_errno(error).description());
    std::string program = start.program.native();
    char* arguments[] = {program.data(), nullptr};
    pid_t pid = 0;
    // glibc's posix_spawn reports a failed exec as its result, so a refused format shows here.
    int error = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), arguments, environ);
    if (error == ENOEXEC) {
        if (auto wine = find_program("wine", search_path())) {
            std::string loader = wine->native();
            char* through_wine[] = {loader.data(), program.data(), nullptr};
            error = posix_spawn(&pid, loader.c_str(), setup.actions(), setup.attributes(), through_wine, environ);
        }
    }
    if (error) return fail(IoError::from_errno(error).description());
    return std::unique_ptr<ChildProcess>(std::make_unique<PosixChild>(pid));
}

std::string PosixProcessStarter::search_path() const {
    if (search_path_) return *search_path_;
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

}  // namespace zelvora
