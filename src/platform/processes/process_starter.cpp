#include "platform/processes/process_starter.hpp"

#include "platform/files/io_error.hpp"
#include "platform/processes/program_search.hpp"
#include "platform/processes/spawn_settings.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

Result<std::unique_ptr<ChildProcess>> PosixProcessStarter::start(const ProcessStart& start) {
    SpawnSettings setup;
    if (int error = setup.prepare(&start.working_folder)) return fail(IoError::from_errno(error).description());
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
