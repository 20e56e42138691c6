#pragma once
// Starting a program as a child process and noticing, without waiting, that it has ended.

#include "common/result/result.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zelvora {

// What to start: the program file itself (a full path) with no arguments (it sees only its own
// path as its first argument), in `working_folder`, with the launcher's environment and
// standard streams.
struct ProcessStart {
    std::filesystem::path program;
    std::filesystem::path working_folder;
};

// A child process that was started. Dropping it forgets the process; the process keeps running.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // True once the process has ended and its end was collected; false while it runs, and also
    // when asking fails, so a process is only forgotten when its end is certain.
    virtual bool has_exited() = 0;
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Fails with the operating system's text when the program cannot be started.
    virtual Result<std::unique_ptr<ChildProcess>> start(const ProcessStart& start) = 0;
};

// posix_spawn: no descriptor of ours beyond the standard streams is inherited, the signal mask
// is empty and every signal has its default action in the child. Each child is asked about by
// its own process id (waitpid with WNOHANG), never by waiting for any child: the web view has
// children of its own.
//
// The game client is a Windows program. When the kernel refuses the program's format (ENOEXEC:
// no binfmt_misc entry runs it) and a `wine` is found on the search path, `wine` is started in
// its place, the same way, with the program's path as its one argument; the child is then
// Wine's. Without one, the kernel's refusal is the error.
class PosixProcessStarter final : public ProcessStarter {
public:
    // `search_path` (':'-separated folders) is where `wine` is looked for; without it, the
    // environment's PATH at each start.
    explicit PosixProcessStarter(std::optional<std::string> search_path = std::nullopt)
        : search_path_(std::move(search_path)) {}

    Result<std::unique_ptr<ChildProcess>> start(const ProcessStart& start) override;

private:
    std::string search_path() const;

    std::optional<std::string> search_path_;
};

}  // namespace zelvora
