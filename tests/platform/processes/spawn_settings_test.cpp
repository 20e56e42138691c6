// What a child started with SpawnSettings begins with: default signal actions and an empty mask
// whatever this process blocks or ignores, only the standard streams, and the working folder
// when one is given.

#include "platform/processes/spawn_settings.hpp"

#include "platform/files/file_test_support.hpp"
#include "platform/processes/inheritable_descriptor.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchFolder;

// Blocks SIGUSR1 on this thread and ignores SIGUSR2 until dropped, so a child that inherited
// either would show it.
class BlockedAndIgnored {
public:
    BlockedAndIgnored() {
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &usr1, &old_mask_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR2, &ignore, &old_action_);
    }
    ~BlockedAndIgnored() {
        sigaction(SIGUSR2, &old_action_, nullptr);
        pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    BlockedAndIgnored(const BlockedAndIgnored&) = delete;
    BlockedAndIgnored& operator=(const BlockedAndIgnored&) = delete;

private:
    sigset_t old_mask_{};
    struct sigaction old_action_ {};
};

// The signal set of a "/proc/PID/status" line (hexadecimal, bit N-1 for signal N).
std::uint64_t signal_set(const std::string& status, const std::string& name) {
    const std::size_t at = status.find(name + ":\t");
    if (at == std::string::npos) return ~std::uint64_t{0};
    return std::stoull(status.substr(at + name.size() + 2, 16), nullptr, 16);
}

std::uint64_t signal_bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// Starts `arguments` (the program's full path first) with `settings` and waits for its end.
void run_to_end(SpawnSettings& settings, std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, argv[0], settings.actions(), settings.attributes(), argv.data(), environ), 0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) ASSERT_EQ(errno, EINTR);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

// A shell writes its folder and open descriptors to `report`. The shell clears its signal mask
// when it starts, so the signals are read by awk, which keeps what it was given.
void run_reporting_programs(SpawnSettings& settings, const fs::path& report, const fs::path& signals) {
    run_to_end(settings,
               {"/bin/sh", "-c", "{ pwd; ls /proc/$$/fd | sort -n | tr '\\n' ' '; } > '" + report.string() + "'"});
    run_to_end(settings,
               {"/usr/bin/awk", "/^Sig(Blk|Ign):/ { print > \"" + signals.string() + "\" }", "/proc/self/status"});
}

TEST(SpawnSettingsTest, TheChildStartsWithDefaultSignalsOnlyTheStandardStreamsAndItsFolder) {
    ScratchFolder scratch;
    const fs::path folder = fs::canonical(scratch.path());
    const fs::path report = folder / "report.txt";
    const fs::path signals = folder / "signals.txt";
    const UniqueFd leaked = testing::inheritable_descriptor(folder);
    ASSERT_GE(leaked.get(), testing::kInheritableDescriptorFloor);

    for (const bool with_folder : {true, false}) {
        SCOPED_TRACE(with_folder);
        SpawnSettings settings;
        ASSERT_EQ(settings.prepare(with_folder ? &folder : nullptr), 0);
        {
            BlockedAndIgnored blocked;
            run_reporting_programs(settings, report, signals);
        }
        const std::string text = read_file(report);
        const std::string signal_text = read_file(signals);
        const std::string expected_folder = with_folder ? folder.string() : fs::current_path().string();
        EXPECT_EQ(text.substr(0, text.find('\n')), expected_folder) << text;
        EXPECT_EQ(signal_set(signal_text, "SigBlk") & signal_bit(SIGUSR1), 0u) << signal_text;
        EXPECT_EQ(signal_set(signal_text, "SigIgn") & signal_bit(SIGUSR2), 0u) << signal_text;
        // The shell may hold one descriptor of its own for the listing (3, or 10 and up).
        const std::string descriptors = text.substr(text.rfind('\n') + 1);
        EXPECT_EQ(descriptors.substr(0, 6), "0 1 2 ") << descriptors;
        EXPECT_EQ(descriptors.find(" " + std::to_string(leaked.get()) + " "), std::string::npos) << descriptors;
    }
}

}  // namespace
}  // namespace zelvora
