// The lock file, the previous copy and the download beside the launcher's executable, and the names refused.

#include "launcher/self_update/side_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zelvora {
namespace {

namespace fs = std::filesystem;

TEST(LauncherSidePaths, NamesBesideTheExecutable) {
    auto paths = launcher_side_paths("/opt/zelvora/Launcher.exe");
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->lock, fs::path("/opt/zelvora/.Launcher.exe.zelvora-lock"));
    EXPECT_EQ(paths->previous, fs::path("/opt/zelvora/.Launcher.exe.zelvora-previous"));

    auto lossy = launcher_side_paths(fs::path(std::string("/opt/L\xFFx")));
    ASSERT_TRUE(lossy);
    EXPECT_EQ(lossy->lock, fs::path("/opt/.L\xEF\xBF\xBDx.zelvora-lock"));

    for (const char* no_folder : {"/", ""}) {
        auto refused = launcher_side_paths(no_folder);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "Папку лаунчера не знайдено.");
        auto no_prefix = launcher_download_prefix(no_folder);
        ASSERT_FALSE(no_prefix);
        EXPECT_EQ(no_prefix.error(), "Папку лаунчера не знайдено.");
    }
    for (const char* no_name : {"/opt/zelvora/", "/opt/..", "/opt/."}) {
        auto refused = launcher_side_paths(no_name);
        ASSERT_FALSE(refused) << no_name;
        EXPECT_EQ(refused.error(), "Ім’я лаунчера відсутнє.");
        auto no_prefix = launcher_download_prefix(no_name);
        ASSERT_FALSE(no_prefix) << no_name;
        EXPECT_EQ(no_prefix.error(), "Ім’я лаунчера відсутнє.");
    }
}

// The download's name carries the executable's own name, as the lock's does, so that two
// launchers in one folder never share one.
TEST(LauncherSidePaths, TheDownloadPrefixCarriesTheFileName) {
    const struct {
        fs::path executable;
        std::string prefix;
    } cases[] = {
        {"/opt/zelvora/Launcher.exe", ".Launcher.exe.zelvora-download"},
        {"/opt/zelvora/launcher-b", ".launcher-b.zelvora-download"},
        {fs::path(std::string("/opt/L\xFFx")), ".L\xEF\xBF\xBDx.zelvora-download"},
    };
    for (const auto& c : cases) {
        auto prefix = launcher_download_prefix(c.executable);
        ASSERT_TRUE(prefix) << c.executable;
        EXPECT_EQ(*prefix, c.prefix);
    }
}

}  // namespace
}  // namespace zelvora
