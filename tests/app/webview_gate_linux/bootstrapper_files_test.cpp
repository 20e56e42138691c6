// The POSIX steps around the bootstrapper: the private folder, the written program, its run and
// the removal, with real files and processes.

#include "app/webview_gate_linux/bootstrapper_files.hpp"

#include "platform/files/file_test_support.hpp"
#include "platform/files/unique_fd.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <span>

namespace zelvora {
namespace {

using testing::mode_of;
using testing::ScratchFolder;

// Views the string's bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A shell script written as the program to run.
std::filesystem::path script(const ScratchFolder& scratch, std::string_view body) {
    // The name is always the same and writing refuses an existing file, so each scratch folder can
    // hold only one script.
    const std::filesystem::path file = scratch / "program";
    const std::string text = "#!/bin/sh\n" + std::string(body) + "\n";
    EXPECT_TRUE(write_executable_file(file, bytes_of(text)).ok());
    return file;
}

TEST(BootstrapperFilesTest, TheTemporaryFolderIsNewPrivateAndNamedTmpWithSixCharacters) {
    ScratchFolder scratch;
    auto first = create_private_temp_folder(scratch.path());
    auto second = create_private_temp_folder(scratch.path());
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_NE(*first, *second);
    for (const auto& folder : {*first, *second}) {
        EXPECT_EQ(folder.parent_path(), scratch.path());
        const std::string name = folder.filename().string();
        // Ten characters means the four of .tmp plus six more, and two folders made in the same
        // parent must still differ.
        EXPECT_EQ(name.size(), 10u);
        EXPECT_TRUE(name.starts_with(".tmp")) << name;
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(mode_of(folder), 0700u);
    }
}

TEST(BootstrapperFilesTest, AFolderInAMissingParentFailsWithTheSystemsText) {
    ScratchFolder scratch;
    auto folder = create_private_temp_folder(scratch / "missing");
    ASSERT_FALSE(folder.ok());
    // Errors carry the system's message followed by the error number, here the one for a missing
    // path.
    EXPECT_EQ(folder.error(), "No such file or directory (os error 2)");
}

TEST(BootstrapperFilesTest, TheProgramIsWrittenWholeAndOnlyItsOwnerMayRunIt) {
    ScratchFolder scratch;
    std::string bytes(300'000, '\0');
    // The pattern shifts by one every 251 bytes, so it does not repeat with the 256-byte period of
    // i * 7 alone. A chunk written at the wrong offset would therefore not match.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const auto file = scratch / "MicrosoftEdgeWebview2Setup.exe";
    ASSERT_TRUE(write_executable_file(file, bytes_of(bytes)).ok());
    EXPECT_EQ(testing::read_file(file), bytes);
    EXPECT_EQ(mode_of(file), 0700u);
}

TEST(BootstrapperFilesTest, AFileOrLinkAlreadyInThePlaceIsNeitherOverwrittenNorFollowed) {
    ScratchFolder scratch;
    testing::write_file(scratch / "target", "kept");
    testing::write_file(scratch / "existing", "kept too");
    std::filesystem::create_symlink(scratch / "target", scratch / "link");
    std::filesystem::create_symlink(scratch / "nowhere", scratch / "dangling");

    // Each name fails as an exclusive create would: the plain file is left as it is, the link's
    // target keeps its text, and the dangling link's target is not created.
    for (const char* name : {"existing", "link", "dangling"}) {
        auto written = write_executable_file(scratch / name, bytes_of("#!/bin/sh\n"));
        ASSERT_FALSE(written.ok()) << name;
        EXPECT_EQ(written.error(), "File exists (os error 17)");
    }
    EXPECT_EQ(testing::read_file(scratch / "target"), "kept");
    EXPECT_EQ(testing::read_file(scratch / "existing"), "kept too");
    EXPECT_FALSE(std::filesystem::exists(scratch / "nowhere"));
}

TEST(BootstrapperFilesTest, TheProgramGetsItsArgumentsAndItsExitCodeComesBack) {
    ScratchFolder scratch;
    const auto out = scratch / "arguments";
    // The script writes its argument count and then each argument, each followed by a bar, so "two
    // words" arriving as one argument shows as one field. It then exits with 7.
    const auto program = script(scratch, "printf '%s|' \"$#\" \"$@\" > '" + out.string() + "'\nexit 7");
    const std::array<std::string, 2> arguments{"/install", "two words"};
    auto code = run_program_to_exit(program, arguments);
    ASSERT_TRUE(code.ok()) << code.error();
    EXPECT_EQ(*code, 7u);
    EXPECT_EQ(testing::read_file(out), "2|/install|two words|");
}

TEST(BootstrapperFilesTest, DeathByASignalCountsAs128PlusTheSignal) {
    ScratchFolder scratch;
    auto code = run_program_to_exit(script(scratch, "kill -KILL $$"), {});
    ASSERT_TRUE(code.ok()) << code.error();
    // SIGKILL is signal 9, so the reported code is 137, the same number a POSIX shell reports.
    EXPECT_EQ(*code, 128u + 9u);
}

TEST(BootstrapperFilesTest, AProgramThatCannotStartFailsWithTheSystemsText) {
    struct Case {
        const char* name;
        bool written;  // an empty file is what a build without a stored bootstrapper writes
        const char* error;
    };
    // A missing file fails with the not-found error and an empty executable with the exec-format
    // error. Both come back as errors rather than as exit codes.
    for (const Case& test : {Case{"missing", false, "No such file or directory (os error 2)"},
                             Case{"empty", true, "Exec format error (os error 8)"}}) {
        SCOPED_TRACE(test.name);
        ScratchFolder scratch;
        const auto program = scratch / "program";
        if (test.written) {
            ASSERT_TRUE(write_executable_file(program, {}).ok());
        }
        auto code = run_program_to_exit(program, {});
        ASSERT_FALSE(code.ok());
        EXPECT_EQ(code.error(), test.error);
    }
}

TEST(BootstrapperFilesTest, OnlyTheStandardStreamsReachTheProgram) {
    ScratchFolder scratch;
    // Inheritable on purpose: the spawn itself must close it.
    UniqueFd open_file(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(open_file);
    const std::string fd = std::to_string(open_file.get());
    // Exit 3 means the parent's directory descriptor reached the child, and exit 4 means standard
    // error was not passed on; only 0 passes.
    const auto program =
        script(scratch, "[ -e /proc/self/fd/" + fd + " ] && exit 3\n[ -e /proc/self/fd/2 ] || exit 4\nexit 0");
    auto code = run_program_to_exit(program, {});
    ASSERT_TRUE(code.ok()) << code.error();
    EXPECT_EQ(*code, 0u);
}

TEST(BootstrapperFilesTest, RemovingTheFolderTakesItsContentButNotWhatLinksPointTo) {
    ScratchFolder scratch;
    auto folder = create_private_temp_folder(scratch.path());
    ASSERT_TRUE(folder.ok());
    testing::write_file(scratch / "outside" / "keep", "kept");
    testing::write_file(*folder / "nested" / "file", "gone");
    // The link inside the folder points outside it, so removal must delete the link itself without
    // going into its target.
    std::filesystem::create_symlink(scratch / "outside", *folder / "link");

    remove_folder_tree(*folder);
    EXPECT_FALSE(std::filesystem::exists(*folder));
    EXPECT_EQ(testing::read_file(scratch / "outside" / "keep"), "kept");
    // A folder that is already gone is no error.
    remove_folder_tree(*folder);
}

}  // namespace
}  // namespace zelvora
