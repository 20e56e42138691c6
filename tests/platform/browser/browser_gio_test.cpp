// The GIO browser opener reports the system's refusal as its error text.

#include "platform/browser/browser_gio.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(GioBrowserOpenerTest, AnAddressNoApplicationHandlesFailsWithTheSystemsText) {
    GioBrowserOpener opener;
    auto opened = opener.open("zelvora-test-no-such-scheme:page");
    ASSERT_FALSE(opened.ok());
    EXPECT_FALSE(opened.error().empty());
}

}  // namespace
}  // namespace zelvora
