/*
 * Wraps the POSIX calls that the Linux gate needs to run a stored program. mkdtemp makes an
 * owner-only folder, and the bytes become a new owner-only executable in it. posix_spawn then
 * starts that file with only the standard streams inherited, waitpid waits for exactly that child,
 * and remove_all deletes the folder. Every failure becomes a failed result that carries the
 * system's error text.
 */
#include "app/webview_gate_linux/bootstrapper_files.hpp"

#include "platform/files/file_access.hpp"
#include "platform/files/io_error.hpp"
#include "platform/files/unique_fd.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

// posix_spawn takes the environment explicitly; passing environ gives the child this process's
// environment unchanged.
extern char** environ;

namespace zelvora {
namespace {

// For example, a child killed by signal 9 is reported as exit code 137.
constexpr std::uint32_t kSignalExitBase = 128;

std::string os_error_text(int code) { return IoError::from_errno(code).description(); }

// posix_spawn's file actions, released on every path.
class SpawnActions {
public:
    // The destructor destroys the actions only when this init succeeded, so a failed init is never
    // followed by a destroy.
    SpawnActions() : status_(::posix_spawn_file_actions_init(&actions_)) {}
    ~SpawnActions() {
        if (status_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // 0, or the error number of the failed initialisation.
    int status() const { return status_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
    int status_;
};

}  // namespace

Result<std::filesystem::path> create_private_temp_folder(const std::filesystem::path& parent) {
    // mkdtemp replaces the trailing six X characters inside this buffer and creates the folder
    // with mode 0700.
    std::string name = (parent / ".tmpXXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return fail(os_error_text(errno));
    return std::filesystem::path(std::move(name));
}

Status<> write_executable_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // O_EXCL with O_CREAT fails on any existing entry, and O_NOFOLLOW refuses a final symbolic
    // link. O_CLOEXEC keeps the descriptor out of spawned children.
    auto fd = open_path(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (!fd) return fail(fd.error().description());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = write_all(fd->get(), text); !written) return fail(written.error().description());
    // Closed before it runs: a file still open for writing cannot be executed (ETXTBSY).
    if (::close(fd->release()) != 0) return fail(os_error_text(errno));
    return done;
}

Result<std::uint32_t> run_program_to_exit(const std::filesystem::path& program,
                                          std::span<const std::string> arguments) {
    std::string program_text = program.string();
    // posix_spawn needs mutable char pointers ending in a null entry, so the arguments are copied
    // into strings that live until the call returns; argv[0] is the program path.
    std::vector<std::string> argument_texts(arguments.begin(), arguments.end());
    std::vector<char*> argv{program_text.data()};
    for (std::string& argument : argument_texts) argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnActions actions;
    if (actions.status() != 0) return fail(os_error_text(actions.status()));
    // In the child, every descriptor above standard error is closed.
    if (const int failed = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1); failed != 0) {
        return fail(os_error_text(failed));
    }
    pid_t child = 0;
    // posix_spawn reports failure through its return value, not errno.
    if (const int failed = ::posix_spawn(&child, program_text.c_str(), actions.get(), nullptr, argv.data(), environ);
        failed != 0) {
        return fail(os_error_text(failed));
    }

    // Only this child is waited for: other libraries of the process may have children of their own.
    int status = 0;
    // A wait interrupted by a signal is retried; any other error ends the call.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    return kSignalExitBase + static_cast<std::uint32_t>(WTERMSIG(status));
}

void remove_folder_tree(const std::filesystem::path& folder) {
    std::error_code ignored;
    // The error_code overload never throws, and its error is deliberately dropped.
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace zelvora
