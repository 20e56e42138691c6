// The addresses of the site's sections below an origin.

#include "app/commands/site_pages.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace zelvora {
namespace {

TEST(SitePagesTest, HomeIsTheOriginFollowedByASlash) {
    EXPECT_EQ(site_page_url("https://zelvora.com", "home"), "https://zelvora.com/");
    EXPECT_EQ(site_page_url("https://zelvora.com", "account"), "https://zelvora.com/dashboard");
    EXPECT_EQ(site_page_url("https://zelvora.com", "Account"), std::nullopt);
}

}  // namespace
}  // namespace zelvora
