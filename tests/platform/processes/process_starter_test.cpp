// Starting a child with posix_spawn: working folder, no arguments, no inherited descriptors,
// a readable error when it cannot start, noticing its end without blocking, and a Windows
// program started through Wine.

#include "platform/processes/process_starter.hpp"

#include "platform/files/file_test_support.hpp"
#include "platform/processes/inheritable_descriptor.hpp"
#include "support/eventually.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::read_file;
using testing::ScratchFolder;
using testing::write_file;

void write_script(const fs::path& path, std::string_view body) {
    write_file(path, "#!/bin/sh\n" + std::string(body));
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

TEST(ProcessStarterTest, StartsTheProgramAloneInItsFolderWithOnlyTheStandardStreams) {
    ScratchFolder scratch;
    const fs::path system = scratch / "game/system";
    const fs::path report = scratch / "report.txt";
    // The script reports its folder, its argument count and its open descriptors.
    write_script(system / "l2.exe", "{ pwd; echo \"args=$#\"; ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo; } > '" +
                                        report.string() + ".part' && mv '" + report.string() + ".part' '" +
                                        report.string() + "'\n");
    // A descriptor of ours without close-on-exec must not reach the child.
    UniqueFd leaked = testing::inheritable_descriptor(scratch.path());
    ASSERT_GE(leaked.get(), testing::kInheritableDescriptorFloor);

    PosixProcessStarter starter;
    auto child = starter.start(ProcessStart{system / "l2.exe", system});
    const int leaked_number = leaked.get();
    leaked.reset();
    ASSERT_TRUE(child.ok()) << child.error();
    ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
    const std::string text = read_file(report);
    EXPECT_EQ(text.substr(0, text.find('\n')), fs::canonical(system).string());
    EXPECT_NE(text.find("args=0\n"), std::string::npos) << text;
    // The shell may hold one descriptor of its own for the listing (3, or 10 and up).
    const std::string descriptors = text.substr(text.rfind("args=0\n") + 7);
    EXPECT_EQ(descriptors.substr(0, 6), "0 1 2 ") << descriptors;
    EXPECT_EQ(descriptors.find(" " + std::to_string(leaked_number) + " "), std::string::npos) << descriptors;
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

// ---- Windows programs through Wine

// A folder for the search path holding a stand-in `wine` that writes its folder, its argument
// count and its first argument to `report`.
fs::path make_wine_folder(const ScratchFolder& scratch, const fs::path& report) {
    const fs::path bin = scratch / "wine-bin";
    write_script(bin / "wine", "{ pwd; echo \"$#\"; echo \"$1\"; } > '" + report.string() + ".part' && mv '" +
                                   report.string() + ".part' '" + report.string() + "'\n");
    return bin;
}

// Bytes the kernel has no format for (not even a "#!" line).
void write_windows_program(const fs::path& path) {
    static constexpr char kBytes[] = "MZ\x90\0\3\0\0\0 not a Linux program";
    write_file(path, std::string_view(kBytes, sizeof kBytes - 1));
    fs::permissions(path, fs::perms(0755));
}

TEST(ProcessStarterTest, AProgramTheKernelRefusesIsStartedThroughWineWithItsFullPath) {
    ScratchFolder scratch;
    const fs::path system = scratch / "game/system";
    const fs::path report = scratch / "report.txt";
    write_windows_program(system / "l2.exe");
    const fs::path bin = make_wine_folder(scratch, report);

    PosixProcessStarter starter("relative/bin::" + (scratch / "empty").string() + ":" + bin.string());
    auto child = starter.start(ProcessStart{system / "l2.exe", system});
    ASSERT_TRUE(child.ok()) << child.error();
    ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
    EXPECT_EQ(read_file(report), fs::canonical(system).string() + "\n1\n" + (system / "l2.exe").string() + "\n");
    EXPECT_TRUE(eventually([&] { return (*child)->has_exited(); }));
}

TEST(ProcessStarterTest, WithoutWineARefusedFormatGivesTheSystemsText) {
    ScratchFolder scratch;
    write_windows_program(scratch / "l2.exe");
    // A `wine` that cannot run is no Wine.
    write_file(scratch / "not-executable/wine", "#!/bin/sh\n");
    fs::permissions(scratch / "not-executable/wine", fs::perms(0644));
    for (const std::string& search_path : {std::string(), (scratch / "not-executable").string()}) {
        SCOPED_TRACE(search_path);
        PosixProcessStarter starter(search_path);
        auto child = starter.start(ProcessStart{scratch / "l2.exe", scratch.path()});
        ASSERT_FALSE(child.ok());
        EXPECT_EQ(child.error(), "Exec format error (os error 8)");
    }
}

}  // namespace
}  // namespace zelvora
