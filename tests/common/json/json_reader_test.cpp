/*
 * Tests JsonReader both over an in-memory string and over a ByteSource read through a small
 * buffer. reader_cases builds one table that pairs a document and a target type with the expected
 * outcome text. read_whole reads one value of that type, calls finish, and renders either the
 * value or the error text. The same table is run from memory and then streamed across many buffer
 * and chunk sizes, so values, messages and line/column positions must match however the bytes are
 * split. Further tests cover the byte limit, failing sources, the first error staying in place,
 * and the free json_read_* helpers inside an array.
 */
#include "common/json/json_reader.hpp"

#include "common/json/json_test_source.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zelvora {
namespace {

using namespace std::string_literals;

// Chooses which reader method read_whole calls; skip checks one whole value without keeping it.
enum class Target { u64, u32, boolean, text, optional_u64, skip };

// Reads one value of `target` and then the end of the document; the value as "= …" or the error.
std::string read_whole(JsonReader& reader, Target target) {
    // shown is formatted even when the read fails, but it is returned only when the read and
    // finish both succeed.
    std::string shown;
    bool ok = false;
    switch (target) {
        case Target::u64: {
            std::uint64_t value = 0;
            ok = reader.read_u64(value);
            shown = "= " + std::to_string(value);
            break;
        }
        case Target::u32: {
            std::uint32_t value = 0;
            ok = reader.read_u32(value);
            shown = "= " + std::to_string(value);
            break;
        }
        case Target::boolean: {
            bool value = false;
            ok = reader.read_bool(value);
            shown = value ? "= true" : "= false";
            break;
        }
        case Target::text: {
            std::string value;
            ok = reader.read_string(value);
            shown = "= \"" + value + "\"";
            break;
        }
        case Target::optional_u64: {
            std::optional<std::uint64_t> value;
            ok = reader.read_optional_u64(value);
            shown = value ? "= " + std::to_string(*value) : "= null";
            break;
        }
        case Target::skip:
            ok = reader.skip_value();
            shown = "ok";
            break;
    }
    // finish runs only after a good read, so a trailing-characters error can still replace a good
    // value. In every other case the reader must be in its failed state, and the text of its first
    // error is what the table compares.
    if (ok && reader.finish()) return shown;
    EXPECT_TRUE(reader.failed());
    return reader.error().text();
}

struct Case {
    Target target;
    std::string document;
    std::string expected;
};

std::vector<Case> reader_cases() {
    // The position suffix differs from case to case, so each case appends it to this shared text.
    const std::string ctrl = "control character (\\u0000-\\u001F) found while parsing a string";
    // Laid out by hand: byte strings are split where a hex escape must end.
    // clang-format off
    std::vector<Case> cases = {
        // Whitespace is space, tab, LF and CR only; columns count consumed bytes of the line.
        {Target::u64, "", "EOF while parsing a value at line 1 column 0"},
        {Target::u64, " \t\r\n ", "EOF while parsing a value at line 2 column 1"},
        {Target::u64, " 7 \r\n", "= 7"},
        {Target::text, "\xEF\xBB\xBF\"a\"", "expected value at line 1 column 1"},
        {Target::u64, "\f1", "expected value at line 1 column 1"},
        {Target::u64, "\xC2\xA0" "1", "expected value at line 1 column 1"},
        {Target::text, "\r\r \"a\" x", "trailing characters at line 1 column 8"},
        {Target::text, "\n\n  [", "invalid type: sequence, expected a string at line 3 column 2"},
        {Target::text, "\"\xE2\x82\xAC\" x", "trailing characters at line 1 column 7"},
        {Target::u64, "1 \n 2", "trailing characters at line 2 column 2"},

        // Strings.
        {Target::text, "\"abc", "EOF while parsing a string at line 1 column 4"},
        {Target::text, "\"a\\x\"", "invalid escape at line 1 column 4"},
        {Target::text, "\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {Target::text, "\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {Target::text, "\"\\uD800\"", "lone leading surrogate in hex escape at line 1 column 8"},
        {Target::text, "\"\\uD800\\n\"", "lone leading surrogate in hex escape at line 1 column 9"},
        {Target::text, "\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {Target::text, "\"\\uDC00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        {Target::text, "\"\\uD83D\\uDE00 \\u00e9\\u20AC\\/\\b\\f\\n\\r\\t\\\"\\\\\"",
         "= \"\xF0\x9F\x98\x80 \xC3\xA9\xE2\x82\xAC/\b\f\n\r\t\"\\\""},
        {Target::text, "\"\\u0000x\"", "= \"\0x\""s},
        {Target::text, "\"a\tb\"", ctrl + " at line 1 column 3"},
        {Target::text, "\"a\nb\"", ctrl + " at line 2 column 0"},
        {Target::text, "\"\x7F\"", "= \"\x7F\""},
        {Target::text, "\"\xF0\x9F\x98\x80\xD0\x96\"", "= \"\xF0\x9F\x98\x80\xD0\x96\""},
        // Text must be well-formed UTF-8; the first byte that breaks it is consumed.
        {Target::text, "\"a\xC3(\"", "invalid unicode code point at line 1 column 4"},
        {Target::text, "\"\xFF\"", "invalid unicode code point at line 1 column 2"},
        {Target::text, "\"\x80\"", "invalid unicode code point at line 1 column 2"},
        {Target::text, "\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
        {Target::text, "\"\xE0\x9F\xBF\"", "invalid unicode code point at line 1 column 3"},
        {Target::text, "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
        {Target::text, "\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
        {Target::text, "\"\xE2\x82\"", "invalid unicode code point at line 1 column 4"},
        {Target::text, "\"\xE2\x82", "EOF while parsing a string at line 1 column 3"},

        // Literals.
        {Target::boolean, "true", "= true"},
        {Target::boolean, "false ", "= false"},
        {Target::boolean, "tru", "EOF while parsing a value at line 1 column 3"},
        {Target::boolean, "trUe", "expected ident at line 1 column 3"},
        {Target::boolean, "truex", "trailing characters at line 1 column 5"},
        {Target::boolean, "1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
        {Target::boolean, "\"true\"", "invalid type: string \"true\", expected a boolean at line 1 column 6"},
        {Target::boolean, "nul", "EOF while parsing a value at line 1 column 3"},

        // Unsigned integers: the whole number is consumed before its type is judged.
        {Target::u64, "0", "= 0"},
        {Target::u64, "18446744073709551615", "= 18446744073709551615"},
        {Target::u64, "18446744073709551616",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20"},
        {Target::u64, "10.0", "invalid type: floating point `10.0`, expected u64 at line 1 column 4"},
        {Target::u64, "1e3", "invalid type: floating point `1000.0`, expected u64 at line 1 column 3"},
        {Target::u64, "1E+3", "invalid type: floating point `1000.0`, expected u64 at line 1 column 4"},
        {Target::u64, "1.5", "invalid type: floating point `1.5`, expected u64 at line 1 column 3"},
        {Target::u64, "25e-1", "invalid type: floating point `2.5`, expected u64 at line 1 column 5"},
        {Target::u64, "0.0000001", "invalid type: floating point `0.0000001`, expected u64 at line 1 column 9"},
        {Target::u64, "1e21",
         "invalid type: floating point `1000000000000000000000.0`, expected u64 at line 1 column 4"},
        {Target::u64, "1e-400", "invalid type: floating point `0.0`, expected u64 at line 1 column 6"},
        {Target::u64, "-1", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
        {Target::u64, "-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2"},
        {Target::u64, "-9223372036854775808",
         "invalid value: integer `-9223372036854775808`, expected u64 at line 1 column 20"},
        // Every negative whole number is an invalid value, however far below i64 it lies.
        {Target::u64, "-9223372036854775809",
         "invalid value: integer `-9223372036854775809`, expected u64 at line 1 column 20"},
        {Target::u64, "-18446744073709551616",
         "invalid value: integer `-18446744073709551616`, expected u64 at line 1 column 21"},
        {Target::u32, "-99999999999999999999999999",
         "invalid value: integer `-99999999999999999999999999`, expected u32 at line 1 column 27"},
        {Target::text, "-18446744073709551616",
         "invalid type: integer `-18446744073709551616`, expected a string at line 1 column 21"},
        {Target::u64, "1e400", "number out of range at line 1 column 5"},
        {Target::u64, "-1e400", "number out of range at line 1 column 6"},
        {Target::u64, "01", "invalid number at line 1 column 2"},
        {Target::u64, "-01", "invalid number at line 1 column 3"},
        {Target::u64, "-", "EOF while parsing a value at line 1 column 1"},
        {Target::u64, "-a", "invalid number at line 1 column 2"},
        {Target::u64, "1.", "EOF while parsing a value at line 1 column 2"},
        {Target::u64, "1.e5", "invalid number at line 1 column 3"},
        {Target::u64, "1e", "EOF while parsing a value at line 1 column 2"},
        {Target::u64, "1e-", "EOF while parsing a value at line 1 column 3"},
        {Target::u64, "1ex", "invalid number at line 1 column 3"},
        {Target::u64, ".5", "expected value at line 1 column 1"},
        {Target::u64, "+1", "expected value at line 1 column 1"},
        {Target::u64, "12x", "trailing characters at line 1 column 3"},
        // The same numbers with a byte after them in the input.
        {Target::u64, "0 ", "= 0"},
        {Target::u64, "01 ", "invalid number at line 1 column 2"},
        {Target::u64, "00]", "invalid number at line 1 column 2"},
        {Target::u64, "1234567890123456789 ", "= 1234567890123456789"},
        {Target::u64, "12345678901234567890 ", "= 12345678901234567890"},
        {Target::u64, "18446744073709551615\n", "= 18446744073709551615"},
        {Target::u64, "18446744073709551616 ",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20"},
        {Target::u64, "99999999999999999999999 ",
         "invalid type: floating point `100000000000000000000000.0`, expected u64 at line 1 column 23"},
        {Target::u64, "10.5 ", "invalid type: floating point `10.5`, expected u64 at line 1 column 4"},
        {Target::u64, "7e0,", "invalid type: floating point `7.0`, expected u64 at line 1 column 3"},
        {Target::u64, "7E2]", "invalid type: floating point `700.0`, expected u64 at line 1 column 3"},
        {Target::u64, "5,", "trailing characters at line 1 column 2"},
        {Target::u64, "-1 ", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
        {Target::u32, "4294967295 ", "= 4294967295"},
        {Target::u32, "4294967296 ", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {Target::u64, "\"5\"", "invalid type: string \"5\", expected u64 at line 1 column 3"},
        {Target::u64, "null", "invalid type: null, expected u64 at line 1 column 4"},
        {Target::u64, "false", "invalid type: boolean `false`, expected u64 at line 1 column 5"},
        // An opening bracket or brace of the wrong type is not consumed.
        {Target::u64, " [1]", "invalid type: sequence, expected u64 at line 1 column 1"},
        {Target::u64, "{}", "invalid type: map, expected u64 at line 1 column 0"},
        // The found string is shown decoded and escaped again as JSON.
        {Target::u64, "\"a\\\"b\\\\c\\nd\\u0001\xC3\xA9\"",
         "invalid type: string \"a\\\"b\\\\c\\nd\\u0001\xC3\xA9\", expected u64 at line 1 column 20"},
        {Target::u32, "4294967295", "= 4294967295"},
        {Target::u32, "4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
        {Target::u32, "-5", "invalid value: integer `-5`, expected u32 at line 1 column 2"},
        {Target::u32, "1.0", "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
        {Target::optional_u64, " null ", "= null"},
        {Target::optional_u64, "5", "= 5"},
        {Target::optional_u64, "\"5\"", "invalid type: string \"5\", expected u64 at line 1 column 3"},
        {Target::optional_u64, "nil", "expected ident at line 1 column 2"},
        {Target::text, "5", "invalid type: integer `5`, expected a string at line 1 column 1"},

        // Skipped values are checked as strictly as read ones.
        {Target::skip, "[1, \"a\", {\"k\": [true, false, null]}, -2.5e3, {}, 1e999]", "ok"},
        {Target::skip, "{\"a\":{\"b\":[]}}", "ok"},
        {Target::skip, "[1,]", "trailing comma at line 1 column 4"},
        {Target::skip, "[1 2]", "expected `,` or `]` at line 1 column 4"},
        {Target::skip, "[1,", "EOF while parsing a value at line 1 column 3"},
        {Target::skip, "[1", "EOF while parsing a list at line 1 column 2"},
        {Target::skip, "[", "EOF while parsing a list at line 1 column 1"},
        {Target::skip, "{\"a\" 1}", "expected `:` at line 1 column 6"},
        {Target::skip, "{1:2}", "key must be a string at line 1 column 2"},
        {Target::skip, "{\"a\":1,}", "trailing comma at line 1 column 8"},
        {Target::skip, "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {Target::skip, "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {Target::skip, "{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {Target::skip, "{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {Target::skip, "[tru]", "expected ident at line 1 column 5"},
        {Target::skip, "[-]", "invalid number at line 1 column 3"},
        {Target::skip, "[\"\\q\"]", "invalid escape at line 1 column 4"},
        {Target::skip, "[\"\xFF\"]", "invalid unicode code point at line 1 column 3"},
        // The strings of a skipped value are checked for JSON grammar only: half of a surrogate
        // pair is a well-formed escape there (a kept string refuses it, above).
        {Target::skip, "[\"\\uDC00\"]", "ok"},
        {Target::skip, "[\"\\uD800\", \"\\uD800\\n\", \"a\\uD800\\u0041\", \"\\uDBFF\\uDBFF\", \"\\uDC00\\uD800\"]", "ok"},
        {Target::skip, "{\"\\uDC00\":\"\\uD83D\"}", "ok"},
        {Target::skip, "[\"\\uD80\"]", "invalid escape at line 1 column 8"},
        {Target::skip, "[\"\\uD800", "EOF while parsing a string at line 1 column 8"},
        {Target::skip, "{\"\x01\":1}", ctrl + " at line 1 column 3"},
        {Target::skip, "]", "expected value at line 1 column 1"},
        {Target::skip, "[] []", "trailing characters at line 1 column 4"},
    };
    // clang-format on

    // 127 levels, the outermost counted, may be open; the 128th bracket or brace fails.
    auto repeat = [](std::string_view piece, int times) {
        // Builds piece repeated times times; a times of zero or less gives an empty string.
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    // 127 nested arrays pass. In the failing variant, the error column of 128 shows that the 128th
    // bracket is consumed before the limit is reported.
    cases.push_back({Target::skip, repeat("[", 127) + repeat("]", 127), "ok"});
    cases.push_back(
        {Target::skip, repeat("[", 128) + repeat("]", 128), "recursion limit exceeded at line 1 column 128"});
    // Objects count toward the same depth: 126 objects plus the inner array make 127 levels. Each
    // "{\"a\":" piece is 5 bytes, so 127 pieces end at column 635, and the inner "{" of the
    // failing variant is consumed at column 636.
    cases.push_back({Target::skip, repeat("{\"a\":", 126) + "[]" + repeat("}", 126), "ok"});
    cases.push_back({Target::skip, repeat("{\"a\":", 127) + "{}" + repeat("}", 127),
                     "recursion limit exceeded at line 1 column 636"});
    // Depth is counted, not remembered: many closed levels in a row are fine.
    cases.push_back({Target::skip, "[" + repeat("[[]],", 500) + "[]]", "ok"});

    // A found value is quoted up to 100 bytes; a longer one is cut before a whole character and
    // marked, so a huge value never makes a huge message.
    const std::string a100(100, 'a');
    // A 100-byte string is quoted whole; column 102 counts both quotes and the 100 letters.
    cases.push_back(
        {Target::u64, "\"" + a100 + "\"", "invalid type: string \"" + a100 + "\", expected u64 at line 1 column 102"});
    // With 101 bytes, only the first 100 are quoted, and the mark follows the closing quote.
    cases.push_back({Target::u64, "\"" + a100 + "b\"",
                     "invalid type: string \"" + a100 + "\"\u2026, expected u64 at line 1 column 103"});
    // The 100-byte cut would fall inside the final two-byte character, so the whole character is
    // dropped and only the 99 letters remain.
    cases.push_back({Target::u64, "\"" + std::string(99, 'a') + "\xD0\x96\"",
                     "invalid type: string \"" + std::string(99, 'a') + "\"\u2026, expected u64 at line 1 column 103"});
    // The decoded value is 98 letters plus two escaped bytes, 100 bytes in all, so nothing is cut.
    // Column 108 counts 1 quote, 98 letters, the 2-byte and 6-byte escapes, and the closing quote.
    cases.push_back(
        {Target::u64, "\"" + std::string(98, 'a') + "\\n\\u0001\"",
         "invalid type: string \"" + std::string(98, 'a') + "\\n\\u0001\", expected u64 at line 1 column 108"});
    // Numbers are cut the same way: the minus sign and 99 nines fill 100 bytes before the mark.
    // Column 201 is the end of the 201-byte input.
    cases.push_back(
        {Target::u64, "-" + std::string(200, '9'),
         "invalid value: integer `-" + std::string(99, '9') + "\u2026`, expected u64 at line 1 column 201"});
    return cases;
}

TEST(JsonReader, MessagesAndPositionsFromMemory) {
    for (const Case& c : reader_cases()) {
        SCOPED_TRACE(c.document);
        JsonReader reader(c.document);
        EXPECT_EQ(read_whole(reader, c.target), c.expected);
    }
}

// The same bytes through a small buffer give the same values, messages and positions, whatever
// the buffer size and however short the source's reads are.
TEST(JsonReader, StreamingMatchesMemoryAcrossBufferBoundaries) {
    // Buffers of 1 to 16 bytes make tokens straddle refills. Chunks of 1 and 5 bytes give short
    // reads, while 1<<20 hands out each document in one read.
    for (const Case& c : reader_cases()) {
        for (const std::size_t buffer_size : {1, 2, 3, 7, 16}) {
            for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
                SCOPED_TRACE(c.document + " / buffer " + std::to_string(buffer_size) + " / chunk " +
                             std::to_string(chunk));
                testing::StringSource source(c.document, chunk);
                // The braced options are the buffer size, the byte limit (here well above any
                // table document), and the text reported when that limit is passed, as ByteLimit
                // shows.
                JsonReader reader(source, {buffer_size, 1 << 20, "too long"});
                EXPECT_EQ(read_whole(reader, c.target), c.expected);
            }
        }
    }
}

TEST(JsonReader, StreamingPositionsCountLinesOfEarlierBuffers) {
    std::string document = "[\n";
    for (int i = 0; i < 100; ++i) document += "  \"line\",\r\n";
    document += "  \"\\z\"]";
    testing::StringSource source(document, 3);
    JsonReader reader(source, {7, 1 << 20, "too long"});
    EXPECT_EQ(read_whole(reader, Target::skip), "invalid escape at line 102 column 5");
}

TEST(JsonReader, ByteLimit) {
    const std::string document = "[1,2,3]";
    {
        testing::StringSource source(document);
        // A limit equal to the document size is enough to read it all.
        JsonReader reader(source, {4, document.size(), "too long"});
        EXPECT_EQ(read_whole(reader, Target::skip), "ok");
    }
    {
        testing::StringSource source(document);
        // One byte short of the document makes the read fail with the configured text instead of a
        // parse message.
        JsonReader reader(source, {4, document.size() - 1, "too long"});
        EXPECT_EQ(read_whole(reader, Target::skip), "too long");
        EXPECT_EQ(reader.error().line, 0u);
        // The reader never asks for more than the limit allows, plus one byte to learn that the
        // input goes on.
        EXPECT_EQ(source.handed_out(), document.size());
    }
    {
        // Input beyond the limit fails even when it would only be whitespace.
        testing::StringSource source("[1] ");
        // A limit of 3 admits "[1]", and the trailing space is the fourth byte, which the limit
        // refuses.
        JsonReader reader(source, {64, 3, "too long"});
        EXPECT_EQ(read_whole(reader, Target::skip), "too long");
    }
}

TEST(JsonReader, SourceErrorsEndTheRead) {
    {
        testing::StringSource source("[1, 2, 3]", 2);
        // With 2-byte chunks, "[1, " is handed out in two reads, and the next read fails. That
        // failure's text becomes the reader's error unchanged, with no position added.
        source.fail_after(4, "Input/output error (os error 5)");
        JsonReader reader(source, {8, 1 << 20, "too long"});
        EXPECT_EQ(read_whole(reader, Target::skip), "Input/output error (os error 5)");
    }
    {
        // A number cut short by a failed read is not taken as a shorter number.
        testing::StringSource source("12345", 3);
        // Only "123" is handed out; the reader cannot tell whether more digits follow, so the
        // failed read must fail the value instead of yielding 123.
        source.fail_after(3, "broken");
        JsonReader reader(source, {8, 1 << 20, "too long"});
        std::uint64_t value = 0;
        EXPECT_FALSE(reader.read_u64(value));
        EXPECT_EQ(reader.error().text(), "broken");
    }
    {
        // So is the end of a document.
        testing::StringSource source("1 ", 1);
        // After "1" the reader has to read on to learn whether the number or the document goes on;
        // that read fails, so the document is not taken as ended.
        source.fail_after(1, "broken");
        JsonReader reader(source, {1, 1 << 20, "too long"});
        EXPECT_EQ(read_whole(reader, Target::u64), "broken");
    }
}

TEST(JsonReader, FirstErrorStays) {
    // The first read_bool fails on the string. The second call and finish keep that error, which
    // is why the position stays at column 3, after the closing quote, and not near the later 5.
    JsonReader reader("\"a\" 5");
    bool flag = false;
    EXPECT_FALSE(reader.read_bool(flag));
    EXPECT_FALSE(reader.read_bool(flag));
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reader.error().text(), "invalid type: string \"a\", expected a boolean at line 1 column 3");
}

TEST(JsonReader, FieldReadersAsResults) {
    JsonReader reader("[7, 8, true, \"x\", null]");
    ASSERT_EQ(reader.peek_after_whitespace(), '[');
    ASSERT_TRUE(reader.open_container());
    // The argument is true only for the first element and false for each later one.
    ASSERT_EQ(reader.next_element(true), JsonNext::item);
    EXPECT_EQ(*json_read_u64(reader), 7u);
    ASSERT_EQ(reader.next_element(false), JsonNext::item);
    EXPECT_EQ(*json_read_u32(reader), 8u);
    ASSERT_EQ(reader.next_element(false), JsonNext::item);
    EXPECT_TRUE(*json_read_bool(reader));
    ASSERT_EQ(reader.next_element(false), JsonNext::item);
    EXPECT_EQ(*json_read_string(reader), "x");
    ASSERT_EQ(reader.next_element(false), JsonNext::item);
    EXPECT_EQ(*json_read_optional_u64(reader), std::nullopt);
    // After the last element, next_element reports end, and the document can then be finished
    // cleanly.
    EXPECT_EQ(reader.next_element(false), JsonNext::end);
    EXPECT_TRUE(reader.finish());

    JsonReader bad(" \"x\"");
    // The json_read_* helpers return a result whose error holds the message and the position as
    // separate fields. Column 4 counts the leading space and both quotes.
    auto value = json_read_u64(bad);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().message, "invalid type: string \"x\", expected u64");
    EXPECT_EQ(value.error().line, 1u);
    EXPECT_EQ(value.error().column, 4u);
}

}  // namespace
}  // namespace zelvora
