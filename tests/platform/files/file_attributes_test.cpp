// The DOS attribute bits: hiding a file, and the stored attribute text read and written.

#include "platform/files/file_attributes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {
namespace {

// Hiding sets 0x2 and clears the reparse, normal and directory bits (0x400, 0x80, 0x10); all other
// bits stay. For example 0x492 becomes 0x2, and 0xFFFFFFFF loses exactly 0x490 to give 0xFFFFFB6F.
TEST(FileAttributes, HidingDropsReparseNormalDirectoryAndKeepsTheRest) {
    struct Case {
        std::uint32_t before, after;
    };
    const Case cases[] = {
        {0x0, 0x2},
        {0x1, 0x3},
        {0x2, 0x2},
        {0x20, 0x22},
        {0x21, 0x23},
        {0x80, 0x2},
        {0x10, 0x2},
        {0x400, 0x2},
        {0x492, 0x2},
        {0x2000, 0x2002},
        {0xFFFFFFFF, 0xFFFFFB6F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(with_hidden_attribute(c.before), c.after);
    }
}

TEST(FileAttributes, StoredTextReadsHexAndIgnoresDataAfterANul) {
    struct Case {
        std::string_view text;
        std::optional<std::uint32_t> value;
    };
    // A value needs a 0x or 0X prefix, at least one hex digit and no more than 32 bits; leading
    // zeros are allowed, and every byte after the first zero byte is ignored.
    const Case cases[] = {
        {"0x2", 0x2},           {"0X23", 0x23},
        {"0x0002", 0x2},        {std::string_view("0x20\0\x03\x00binary", 12), 0x20},
        {"0x", std::nullopt},   {"", std::nullopt},
        {"2", std::nullopt},    {"0x2g", std::nullopt},
        {"0x-2", std::nullopt}, {"0x100000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parse_dos_attributes(c.text), c.value);
    }
    // Written with a lower-case 0x, lower-case digits and no leading zeros, so 0x0002 read back is
    // written as "0x2".
    EXPECT_EQ(format_dos_attributes(0x2), "0x2");
    EXPECT_EQ(format_dos_attributes(0x23), "0x23");
    EXPECT_EQ(format_dos_attributes(0xFFFFFB6F), "0xfffffb6f");
}

}  // namespace
}  // namespace zelvora
