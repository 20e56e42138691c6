/*
 * Checks the demo launcher's two outputs: its statistics JSON for successive requests, and a
 * release read from a folder.
 */
#include "demo_site/demo_launcher.hpp"

#include "launcher/stats/stats.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zelvora::demo {
namespace {

// Over 50 requests, each JSON must parse, serialize back byte for byte, and differ from the
// request before; the first is compared with an empty string.
TEST(DemoLauncher, StatisticsAreValidAndMoveBetweenRequests) {
    std::string previous;
    for (std::uint64_t request = 0; request < 50; ++request) {
        const std::string json = demo_stats_json(request);
        auto stats = parse_stats(json);
        ASSERT_TRUE(stats) << stats.error().text();
        EXPECT_EQ(serialize_stats(*stats), json);  // the launcher passes it on unchanged
        EXPECT_NE(json, previous);
        previous = json;
    }
}

// The process id in the folder name keeps parallel runs apart; a release loads only once both
// files exist, and it holds their bytes as written.
TEST(DemoLauncher, AReleaseNeedsBothFiles) {
    const auto folder = std::filesystem::temp_directory_path() / ("zelvora-demo-release-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(load_demo_release(folder));
    std::ofstream(folder / "zelvora-updater-release.json") << "{}";
    EXPECT_FALSE(load_demo_release(folder));
    std::ofstream(folder / "Launcher.exe") << "MZ";
    auto release = load_demo_release(folder);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->description, "{}");
    EXPECT_EQ(release->executable, "MZ");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelvora::demo
