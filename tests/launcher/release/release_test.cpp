// The release record's field checks.

#include "launcher/release/release.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

// The empty string holds no non-hex digit. Upper-case letters, a space and an embedded NUL all
// count as non-hex. The two-argument std::string keeps the NUL, which a C-string literal would cut
// off.
TEST(ReleaseRecord, HasNonHexDigit) {
    EXPECT_FALSE(has_non_hex_digit(""));
    EXPECT_FALSE(has_non_hex_digit("0123456789abcdef"));
    EXPECT_TRUE(has_non_hex_digit("A"));
    EXPECT_TRUE(has_non_hex_digit("g"));
    EXPECT_TRUE(has_non_hex_digit(" 0"));
    EXPECT_TRUE(has_non_hex_digit(std::string("0\0", 2)));
}

}  // namespace
}  // namespace zelvora
