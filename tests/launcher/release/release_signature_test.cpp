// The bytes a release signature covers, and the refusal of a signature that does not verify.

#include "launcher/release/release_signature.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(ReleaseRecord, SignedMessageBytes) {
    const Release release{"0.10.0", 67'108'864, kDigest, "ignored"};
    const std::string message = release_signed_message("ZELVORA launcher release v1", release);
    EXPECT_EQ(message, "ZELVORA launcher release v1\n0.10.0\n67108864\n" + kDigest + "\n");
    EXPECT_EQ(message.size(), 28u + 6 + 1 + 8 + 1 + 64 + 1);
}

TEST(ReleaseRecord, RequireValidSignature) {
    EXPECT_TRUE(require_valid_signature(true));
    auto refused = require_valid_signature(false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Підпис оновлення лаунчера недійсний.");
}

}  // namespace
}  // namespace zelvora
