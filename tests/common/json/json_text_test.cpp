// JSON text written by the program: floats, descriptions of what a reader found, and escapes.

#include "common/json/json_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zelvora {
namespace {

// Whole values keep a ".0", and no exponent form is ever used. The smallest subnormal and the
// largest double are written out in full positional digits.
TEST(JsonText, FloatsInShortestPositionalForm) {
    const struct {
        double value;
        std::string text;
    } cases[] = {
        {1000.0, "1000.0"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {10.0, "10.0"},
        {123.456, "123.456"},
        {-0.0025, "-0.0025"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {1e-7, "0.0000001"},
        {1e21, "1000000000000000000000.0"},
        {18446744073709551616.0, "18446744073709552000.0"},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format_json_float(c.value), c.text);
    }
}

TEST(JsonText, FoundDescriptions) {
    using Kind = JsonNumber::Kind;
    EXPECT_EQ(kFoundNull, "null");
    EXPECT_EQ(kFoundSequence, "sequence");
    EXPECT_EQ(kFoundMap, "map");
    EXPECT_EQ(describe_found_bool(true), "boolean `true`");
    EXPECT_EQ(describe_found_bool(false), "boolean `false`");
    // JsonNumber is built by aggregate. In the later negative case, the numeric fields are all
    // zero and the added text member is what gets shown.
    EXPECT_EQ(describe_found_number({Kind::unsigned_integer, 5, 0, 0}), "integer `5`");
    EXPECT_EQ(describe_found_number({Kind::negative_integer, 0, -1, 0}), "integer `-1`");
    EXPECT_EQ(describe_found_number({Kind::floating_point, 0, 0, 10.0}), "floating point `10.0`");
    EXPECT_EQ(describe_found_string("x"), "string \"x\"");
    // A 16 MiB string is cut to its first 100 bytes, with the mark placed after the closing quote.
    EXPECT_EQ(describe_found_string(std::string(16 << 20, 'x')), "string \"" + std::string(100, 'x') + "\"\u2026");
    EXPECT_EQ(describe_found_number({Kind::negative_integer, 0, 0, 0, "-18446744073709551616"}),
              "integer `-18446744073709551616`");
    EXPECT_EQ(describe_found_string("q\"b\\\x1f\t\xD0\x96"), "string \"q\\\"b\\\\\\u001f\\t\xD0\x96\"");
}

TEST(JsonText, EscapesOnlyWhatJsonNeeds) {
    std::string out;
    // The length 13 is given explicitly because the literal holds an embedded NUL. Without it, the
    // string would end at that byte. The slash and 0x7F are left unescaped.
    append_json_string(out, std::string("a/\x7F\b\f\n\r\t\0\x1F\xE2\x82\xAC", 13));
    EXPECT_EQ(out, "\"a/\x7F\\b\\f\\n\\r\\t\\u0000\\u001f\xE2\x82\xAC\"");
}

}  // namespace
}  // namespace zelvora
