// A stand-in launcher for the end-to-end self-update test: the same self-update and clean-up
// code as the program, without a window. Its role comes from the last 16 bytes of its own file,
// which the test appends ("\nZPROBE-ROLE-OLD" or "\nZPROBE-ROLE-NEW"); its settings come from
// the environment the test gives it, which the new executable inherits.
//
//   probe --role         prints the role and exits 0 (the "is it runnable" check)
//   probe --start        the program's start-up clean-up only, whatever the role
//   probe                old: updates itself; new: the start-up clean-up
//
// Reports are appended to $ZELVORA_PROBE_REPORT, one line each.

#include "engine/hashing/sha256.hpp"
#include "launcher/previous_copy/previous_cleanup.hpp"
#include "launcher/self_update/executable_path.hpp"
#include "launcher/self_update/self_update.hpp"
#include "launcher/self_update/system_executable_starter.hpp"
#include "support/file_contents.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace zelvora;
using namespace std::chrono_literals;
using zelvora::testing::read_file;

constexpr std::size_t kRoleLength = 16;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string own_role() {
    const std::string bytes = read_file("/proc/self/exe");
    if (bytes.size() < kRoleLength) return "none";
    const std::string tail = bytes.substr(bytes.size() - kRoleLength);
    if (tail == "\nZPROBE-ROLE-OLD") return "old";
    if (tail == "\nZPROBE-ROLE-NEW") return "new";
    return "none";
}

void report(const std::string& line) {
    const std::string path = environment("ZELVORA_PROBE_REPORT");
    if (path.empty()) return;
    std::ofstream(path, std::ios::app) << line << '\n' << std::flush;
}

// Fails the chosen rename, and waits a little before every swap step so that a kill lands
// between two of them more often.
class ProbeFaults final : public FileFaults {
public:
    ProbeFaults(std::string fail_name, bool jitter) : fail_name_(std::move(fail_name)), jitter_(jitter) {}
    int inject(FileOp op, std::string_view name) const override {
        if (op == FileOp::Move && !swap_reported_) {
            swap_reported_ = true;
            report("old-swap");  // the download is verified; the names are about to change
        }
        if (jitter_ && (op == FileOp::Move || op == FileOp::Remove || op == FileOp::OpenLock)) {
            thread_local std::mt19937 random(std::random_device{}());
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        }
        return op == FileOp::Move && !fail_name_.empty() && name == fail_name_ ? EIO : 0;
    }

private:
    std::string fail_name_;
    bool jitter_;
    mutable bool swap_reported_ = false;
};

int run_old() {
    report("old-started " + std::to_string(::getpid()));
    SelfUpdateEnvironment env;
    env.site.origin = environment("ZELVORA_PROBE_ORIGIN");
    env.site.http = default_http_settings();
    env.site.http.extra_ca_pem = read_file(environment("ZELVORA_PROBE_CA"));
    env.site.trust = {environment("ZELVORA_PROBE_KEY"), environment("ZELVORA_PROBE_CONTEXT"), "0.2.10"};
    env.executable_path = running_executable_path;
    SystemExecutableStarter starter;
    env.starter = &starter;
    env.request_exit = [](int code) {
        report("old-exit " + std::to_string(code));
        std::fflush(nullptr);
        std::_Exit(code);
    };
    ProbeFaults faults(environment("ZELVORA_PROBE_FAIL_MOVE"), environment("ZELVORA_PROBE_JITTER") == "1");
    env.faults = &faults;
    auto updated = replace_running_launcher(env);
    report("old-error " + (updated ? std::string("none") : updated.error()));
    return 3;
}

// What the program does beside the executable at every start, waited for to its end.
void clean_up_at_start() {
    std::promise<void> finished;
    PreviousCleanupSettings settings = default_previous_cleanup_settings();
    settings.interval = 20ms;
    settings.on_finished = [&finished] { finished.set_value(); };
    if (spawn_previous_cleanup(std::move(settings))) finished.get_future().wait();
}

int run_new() {
    report("new-started " + std::to_string(::getpid()));
    auto executable = running_executable_path();
    if (executable) {
        const std::string previous =
            executable->parent_path() / ("." + executable->filename().string() + ".zelvora-previous");
        const std::string bytes = read_file(previous);
        report("new-previous " + (bytes.empty() ? std::string("missing") : sha256_hex(bytes)));
    }
    clean_up_at_start();
    report("new-done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string role = own_role();
    if (argc > 1 && std::string(argv[1]) == "--role") {
        std::printf("%s\n", role.c_str());
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--start") {
        clean_up_at_start();
        return 0;
    }
    if (role == "old") return run_old();
    if (role == "new") return run_new();
    std::fprintf(stderr, "probe without a role\n");
    return 2;
}
