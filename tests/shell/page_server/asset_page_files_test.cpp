// The built-in page's files as the page server serves them: the policy with the script's digest,
// and the video kept decoded while the page asks for its other files.

#include "shell/page_server/asset_page_files.hpp"

#include "config/app_config/app_config.hpp"
#include "config/assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

TEST(AssetPageFiles, ServesTheBuiltInPageWithTheScriptDigestInItsPolicy) {
    AssetPageFiles files(ASSET_TABLE, std::string(kContentSecurityPolicy));
    auto page = files.open("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->media_type, "text/html");
    ASSERT_TRUE(page->content_security_policy);
    const std::string& policy = *page->content_security_policy;
    ASSERT_EQ(ASSET_TABLE.global_script_hashes.size(), 1u);
    const std::string digest(ASSET_TABLE.global_script_hashes[0]);
    EXPECT_NE(policy.find("script-src 'self' " + digest + ";"), std::string::npos) << policy;

    // Asked twice, as the media player does with ranges: the same bytes, decoded once.
    auto script = files.open("/updater.js");
    auto again = files.open("/updater.js");
    ASSERT_TRUE(script && again);
    EXPECT_EQ(script->media_type, "text/javascript");
    EXPECT_FALSE(script->content_security_policy);
    EXPECT_EQ(script->bytes.get(), again->bytes.get());
    EXPECT_FALSE(files.open("/UPDATER.js"));
}

// The media player reads the video in ranges while the page asks for its other files: the
// video stays decoded throughout instead of being decoded again for each range.
TEST(AssetPageFiles, KeepsTheVideoDecodedWhileThePageAsksForItsOtherFiles) {
    AssetPageFiles files(ASSET_TABLE, std::string(kContentSecurityPolicy));
    const auto video = files.open("/art/launcher-background.mp4");
    ASSERT_TRUE(video);
    for (int round = 0; round < 3; ++round) {
        for (const AssetEntry& entry : ASSET_TABLE.entries) {
            SCOPED_TRACE(std::string(entry.path));
            EXPECT_TRUE(files.open(entry.path));
        }
        const auto again = files.open("/art/launcher-background.mp4");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->bytes.get(), video->bytes.get());
    }
    EXPECT_EQ(files.cache().size(), ASSET_TABLE.entries.size());
    EXPECT_LE(files.cache().held_bytes(), kDecodedFileBudget);
}

}  // namespace
}  // namespace zelvora
