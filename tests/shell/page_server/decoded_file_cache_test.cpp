// The bounded cache of decoded page files: what it keeps, what it drops first, and its budget.

#include "shell/page_server/decoded_file_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

ServedFile file_of(std::size_t size, char fill = 'x') {
    return ServedFile{std::make_shared<const std::vector<std::uint8_t>>(size, static_cast<std::uint8_t>(fill)),
                      "application/octet-stream", std::nullopt};
}

TEST(DecodedFileCache, DropsTheLeastRecentlyUsedFileFirst) {
    DecodedFileCache cache(100);
    cache.keep("/video", file_of(60));
    cache.keep("/a", file_of(20));
    cache.keep("/b", file_of(20));
    EXPECT_EQ(cache.held_bytes(), 100u);

    // The video was used last, so the next file pushes out "/a", then "/b".
    ASSERT_TRUE(cache.find("/video"));
    cache.keep("/c", file_of(20));
    EXPECT_FALSE(cache.find("/a"));
    EXPECT_TRUE(cache.find("/b"));
    EXPECT_TRUE(cache.find("/c"));
    EXPECT_TRUE(cache.find("/video"));
    EXPECT_EQ(cache.held_bytes(), 100u);

    cache.keep("/d", file_of(30));
    EXPECT_FALSE(cache.find("/b"));
    EXPECT_FALSE(cache.find("/c"));
    EXPECT_TRUE(cache.find("/video"));
    EXPECT_TRUE(cache.find("/d"));
    EXPECT_EQ(cache.held_bytes(), 90u);
    EXPECT_EQ(cache.size(), 2u);
}

TEST(DecodedFileCache, KeepsNothingLargerThanItsBudget) {
    DecodedFileCache cache(100);
    cache.keep("/small", file_of(10));
    cache.keep("/huge", file_of(101));
    EXPECT_FALSE(cache.find("/huge"));
    EXPECT_TRUE(cache.find("/small"));  // not pushed out for a file that is not kept
    EXPECT_EQ(cache.held_bytes(), 10u);
}

TEST(DecodedFileCache, ReplacesAFileKeptAgainUnderTheSameKey) {
    DecodedFileCache cache(100);
    cache.keep("/page", file_of(40, 'a'));
    cache.keep("/page", file_of(50, 'b'));
    EXPECT_EQ(cache.held_bytes(), 50u);
    EXPECT_EQ(cache.size(), 1u);
    const auto kept = cache.find("/page");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes->size(), 50u);
    EXPECT_EQ(kept->bytes->front(), 'b');
}

TEST(DecodedFileCache, AFileDroppedFromTheCacheLivesOnInTheAnswersThatHoldIt) {
    DecodedFileCache cache(50);
    cache.keep("/a", file_of(40));
    const auto held = cache.find("/a");
    cache.keep("/b", file_of(40));
    EXPECT_FALSE(cache.find("/a"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->bytes->size(), 40u);
}

TEST(DecodedFileCache, CountsThePolicyTextInTheBudget) {
    DecodedFileCache cache(100);
    ServedFile page = file_of(10);
    page.content_security_policy = std::string(95, 'p');
    cache.keep("/index.html", page);
    EXPECT_FALSE(cache.find("/index.html"));
    page.content_security_policy = std::string(20, 'p');
    cache.keep("/index.html", page);
    EXPECT_EQ(cache.held_bytes(), 30u);
}

}  // namespace
}  // namespace zelvora
