// An object's address below its source.

#include "engine/update_run/download.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

TEST(UpdateObjectUrl, JoinsObjectsAndTheDigestOntoTheSource) {
    const std::string digest(64, 'a');
    struct Case {
        const char* url;
        std::string expected;
    };
    // The cases show normalisation before the join. The host is lowercased, the default HTTPS port
    // 443 is dropped while 8443 stays, and "/a/./b/../" collapses to "/a/".
    const Case cases[] = {
        {"https://cdn.example/client/", "https://cdn.example/client/objects/" + digest},
        {"https://CDN.example:443/a/./b/../", "https://cdn.example/a/objects/" + digest},
        {"https://cdn.example:8443/files/", "https://cdn.example:8443/files/objects/" + digest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = object_url(Source{"x", c.url}, digest);
        ASSERT_TRUE(url) << url.error();
        EXPECT_EQ(*url, c.expected);
    }
    // A space in the host makes the address unparseable, so an error comes back instead of a
    // joined string.
    EXPECT_FALSE(object_url(Source{"x", "https://exa mple/"}, digest));
}

}  // namespace
}  // namespace zelvora
