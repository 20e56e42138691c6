#include "common/text/utf8.hpp"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

const std::string R(kReplacementCharacterUtf8);

TEST(Utf8, ValidityAndLossyRepair) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string lossy;
    };
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    const Case cases[] = {
        {"plain ascii", true, "plain ascii"},
        {"Папка \xF0\x9F\x8E\xAE", true, "Папка \xF0\x9F\x8E\xAE"},
        {"\xC0\xAF", false, R + R},                   // overlong "/": two lone bytes
        {"\xE0\x80\xAF", false, R + R + R},           // overlong three-byte form
        {"\xED\xA0\x80", false, R + R + R},           // a surrogate
        {"\xF4\x90\x80\x80", false, R + R + R + R},   // above U+10FFFF
        {"\xF0\x9F\x98" "A", false, R + "A"},         // truncated: one replacement for the subpart
        {"a\x80" "b", false, "a" + R + "b"},          // a lone continuation byte
        {"\xE2\x82", false, R},                       // cut at the end
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
        EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
    }
}

TEST(Utf8, DecodeAndEncodeRoundTrip) {
    for (char32_t cp : {U'\0', U'A', U'\u00B9', U'\u0416', U'\u20AC', U'\U0001F3AE', U'\U0010FFFF'}) {
        std::string encoded;
        append_utf8(encoded, cp);
        std::size_t at = 0;
        auto decoded = decode_utf8(encoded, at);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, cp);
        EXPECT_EQ(at, encoded.size());
    }
    std::size_t at = 0;
    EXPECT_FALSE(decode_utf8("\xC0\xAF", at));
    EXPECT_EQ(at, 0u);
}

}  // namespace
}  // namespace zelvora
