// Starting a child with posix_spawn: working folder, no arguments, no inherited descriptors,
// a readable error when it cannot start, and noticing its end without blocking.

#include "platform/processes/process_starter.hpp"

#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::read_file;
using testing::write_file;

void write_script(const fs::path& path, std::string_view body) {
    write_file(path, "#!/bin/sh\n" + std::string(body));
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Polls until `done` or about 20 s have passed (a busy machine may be slow to run a shell).
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProcessStarterTest, StartsTheProgramAloneInItsFolderWithOnlyTheStandardStreams) {
    ScratchFolder scratch;
    const fs::path system = scratch / "game/system";
    const fs::path report = scratch / "report.txt";
    // The script reports its folder, its argument count and its open descriptors.
    write_script(system / "l2.exe",
                 "{ pwd; echo \"args=$#\"; ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo; } > '" +
                     report.string() + ".part' && mv '" + report.string() + ".part' '" + report.string() + "'\n");
    // A descriptor of ours without close-on-exec must not reach the child.
    const int leaked = ::open(scratch.path().c_str(), O_RDONLY);  // NOLINT: deliberately inheritable
    ASSERT_GE(leaked, 3);

    PosixProcessStarter starter;
    auto child = starter.start(ProcessStart{system / "l2.exe", system});
    ::close(leaked);
    ASSERT_TRUE(child.ok()) << child.error();
    ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
    const std::string text = read_file(report);
    EXPECT_EQ(text.substr(0, text.find('\n')), fs::canonical(system).string());
    EXPECT_NE(text.find("args=0\n"), std::string::npos) << text;
    // The shell may hold one descriptor of its own for the listing (3, or 10 and up).
    const std::string descriptors = text.substr(text.rfind("args=0\n") + 7);
    EXPECT_EQ(descriptors.substr(0, 6), "0 1 2 ") << descriptors;
    EXPECT_EQ(descriptors.find(" " + std::to_string(leaked) + " "), std::string::npos) << descriptors;
    EXPECT_TRUE(eventually([&] { return (*child)->has_exited(); }));
    EXPECT_TRUE((*child)->has_exited());  // stays ended
}

TEST(ProcessStarterTest, ARunningChildIsNotTakenForEnded) {
    ScratchFolder scratch;
    const fs::path release = scratch / "release";
    write_script(scratch / "wait.sh", "while [ ! -e '" + release.string() + "' ]; do sleep 0.02; done\n");
    PosixProcessStarter starter;
    auto child = starter.start(ProcessStart{scratch / "wait.sh", scratch.path()});
    ASSERT_TRUE(child.ok()) << child.error();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE((*child)->has_exited());
    write_file(release, "");
    EXPECT_TRUE(eventually([&] { return (*child)->has_exited(); }));
}

TEST(ProcessStarterTest, AProgramThatCannotStartGivesTheSystemsText) {
    ScratchFolder scratch;
    write_file(scratch / "not-executable", "#!/bin/sh\n");
    fs::create_directories(scratch / "folder");
    struct Case {
        std::string_view name;
        fs::path program;
        fs::path folder;
        std::string_view error;
    };
    const Case cases[] = {
        {"missing program", scratch / "missing", scratch.path(), "No such file or directory (os error 2)"},
        {"no execute permission", scratch / "not-executable", scratch.path(), "Permission denied (os error 13)"},
        {"missing working folder", scratch / "not-executable", scratch / "gone",
         "No such file or directory (os error 2)"},
    };
    PosixProcessStarter starter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        auto child = starter.start(ProcessStart{c.program, c.folder});
        ASSERT_FALSE(child.ok());
        EXPECT_EQ(child.error(), c.error);
    }
}

}  // namespace
}  // namespace zelvora
