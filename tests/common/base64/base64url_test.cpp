/*
 * Checks the unpadded base64url codec. A table of decode inputs pins either the decoded bytes or
 * the exact error text for each one. A loop round-trips every length from 0 to 69 through encode
 * and then decode. Two sizes pin the length of the unpadded encoding.
 */
#include "common/base64/base64url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

struct DecodeCase {
    const char* name;
    std::string text;
    bool ok;
    std::string expected;  // the bytes, or the error text
    // Lets gtest print the case name rather than the raw fields.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class Base64UrlDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64UrlDecode, DecodesOrRefuses) {
    const DecodeCase& c = GetParam();
    auto decoded = decode_base64url(c.text);
    // The failure message shows the decoded bytes or the error, whichever came back.
    ASSERT_EQ(decoded.ok(), c.ok) << (decoded ? *decoded : decoded.error());
    EXPECT_EQ(decoded ? *decoded : decoded.error(), c.expected);
}

// Error symbols are byte values and offsets count from 0. In "Zg==", '=' (61) is at offset 2. In
// "Zh", 12 bits carry one byte, and the 4 bits left over from 'h' (33 = 100001) are not zero. In
// "Zm9" and "Zm-", 18 bits carry two bytes, and the low 2 bits of '9' (61) and of '-' (62) are not
// zero. "-_-_" is 62 63 62 63, whose 24 bits give fb ff bf. Five characters leave 6 bits, which is
// too few for a byte, so the length is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Base64UrlDecode,
    testing::Values(DecodeCase{"empty", "", true, ""}, DecodeCase{"one_byte", "Zg", true, "f"},
                    DecodeCase{"two_bytes", "Zm8", true, "fo"}, DecodeCase{"three_bytes", "Zm9v", true, "foo"},
                    DecodeCase{"url_safe_alphabet", "-_-_", true, "\xfb\xff\xbf"},
                    DecodeCase{"padding_refused", "Zg==", false, "Invalid symbol 61, offset 2."},
                    DecodeCase{"padding_in_the_middle", "Zg=v", false, "Invalid symbol 61, offset 2."},
                    DecodeCase{"standard_plus_refused", "+/+/", false, "Invalid symbol 43, offset 0."},
                    DecodeCase{"standard_slash_refused", "ab/c", false, "Invalid symbol 47, offset 2."},
                    DecodeCase{"white_space_refused", "Zm9v\n", false, "Invalid symbol 10, offset 4."},
                    DecodeCase{"space_refused", "Zm 9", false, "Invalid symbol 32, offset 2."},
                    DecodeCase{"single_leftover_character", "Zm9vY", false, "Invalid input length."},
                    DecodeCase{"nonzero_unused_bits_after_one_byte", "Zh", false, "Invalid last symbol 104, offset 1."},
                    DecodeCase{"nonzero_unused_bits_after_two_bytes", "Zm9", false,
                               "Invalid last symbol 57, offset 2."},
                    DecodeCase{"dash_with_unused_bits_set", "Zm-", false, "Invalid last symbol 45, offset 2."}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Base64Url, RoundTripsEveryLength) {
    std::string bytes;
    // Each pass tests the current bytes before appending one, so lengths 0 to 69 are all covered.
    // Each new byte value is length*37+11 truncated to a char.
    for (int length = 0; length < 70; ++length) {
        const std::string text = encode_base64url(bytes);
        EXPECT_EQ(text.find('='), std::string::npos);
        auto decoded = decode_base64url(text);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
        bytes.push_back(static_cast<char>(length * 37 + 11));
    }
}

TEST(Base64Url, A64ByteValueIs86Characters) {
    // 64 bytes are 512 bits, and 512/6 rounds up to 86 characters. 32 bytes are 256 bits, which
    // give 43.
    EXPECT_EQ(encode_base64url(std::string(64, '\xAB')).size(), 86u);
    EXPECT_EQ(encode_base64url(std::string(32, '\x01')).size(), 43u);
}

}  // namespace
}  // namespace zelvora
