// The lock file and the previous copy beside the launcher's executable, and the names refused.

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
    }
    for (const char* no_name : {"/opt/zelvora/", "/opt/..", "/opt/."}) {
        auto refused = launcher_side_paths(no_name);
        ASSERT_FALSE(refused) << no_name;
        EXPECT_EQ(refused.error(), "Ім’я лаунчера відсутнє.");
    }
}

}  // namespace
}  // namespace zelvora
