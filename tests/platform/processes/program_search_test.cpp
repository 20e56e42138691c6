// Finding a program by name along a search path: only an executable file in an absolute folder.

#include "platform/processes/program_search.hpp"

#include "platform/files/file_test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;
using testing::write_file;

TEST(ProgramSearchTest, OnlyAnExecutableFileInAnAbsoluteFolderIsFound) {
    ScratchFolder scratch;
    // Makes a folder under scratch, lets make create its "wine" entry and returns the folder as a
    // string for joining into search paths.
    auto folder_with = [&](std::string_view name, auto make) {
        const fs::path folder = scratch / name;
        fs::create_directories(folder);
        make(folder / "wine");
        return folder.string();
    };
    auto executable = [](const fs::path& path) {
        write_file(path, "#!/bin/sh\nexit 0\n");
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    };
    const std::string good = folder_with("good", executable);
    const std::string second = folder_with("second", executable);
    // A link to the good program counts as found and is reported under the linked folder, not
    // under the link's target.
    const std::string linked =
        folder_with("linked", [&](const fs::path& path) { fs::create_symlink(good + "/wine", path); });
    const std::string not_executable = folder_with("not-executable", [](const fs::path& path) {
        write_file(path, "#!/bin/sh\n");
        fs::permissions(path, fs::perms(0644));
    });
    const std::string a_folder = folder_with("a-folder", [](const fs::path& path) { fs::create_directories(path); });
    // A link that points nowhere is no program.
    const std::string dangling =
        folder_with("dangling", [&](const fs::path& path) { fs::create_symlink(scratch / "nowhere", path); });
    // The good folder, named relative to the working folder.
    const std::string relative = fs::relative(good, fs::current_path()).string();
    // The relative cases depend on this path starting with a dot, and the test stops here
    // otherwise.
    ASSERT_EQ(relative.front(), '.');

    struct Case {
        std::string search_path;
        std::optional<std::string> found;
    };
    // Empty entries, including those between colons, are skipped. A relative folder is passed over
    // even though it holds a working program. The earliest good folder wins, so good:second gives
    // good and second:good gives second.
    const Case cases[] = {
        {"", std::nullopt},
        {":::", std::nullopt},
        {relative, std::nullopt},
        {relative + ":" + not_executable + ":" + a_folder + ":" + dangling, std::nullopt},
        {not_executable + "::" + a_folder + ":" + dangling + ":" + good, good + "/wine"},
        {linked, linked + "/wine"},
        {good + ":" + second, good + "/wine"},
        {second + ":" + good, second + "/wine"},
        {(scratch / "missing").string(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search_path);
        auto found = find_program("wine", c.search_path);
        // Comparing as optional strings makes a miss show as nullopt beside the expected path.
        EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, c.found);
    }
}

}  // namespace
}  // namespace zelvora
