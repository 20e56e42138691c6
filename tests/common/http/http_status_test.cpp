// The text of a refused HTTP status.

#include "common/http/http_client.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

// The known statuses carry their reason phrase. 599 has none, so the text goes straight from the
// number to "for".
TEST(HttpStatusError, NamesStatusReasonAndUrl) {
    const std::string url = "https://zelvora.com/updater/manifest.json";
    EXPECT_EQ(http_status_error(404, url), "HTTP status 404 Not Found for " + url);
    EXPECT_EQ(http_status_error(403, url), "HTTP status 403 Forbidden for " + url);
    EXPECT_EQ(http_status_error(500, url), "HTTP status 500 Internal Server Error for " + url);
    EXPECT_EQ(http_status_error(599, url), "HTTP status 599 for " + url);
}

}  // namespace
}  // namespace zelvora
