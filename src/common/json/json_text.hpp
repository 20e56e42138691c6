#pragma once
// How JSON values are written as text: the escaping of strings, and the descriptions of a
// found value that the reader's "invalid type" and "invalid value" errors carry.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

// A JSON number as the reader classifies it: a whole number that fits u64 is unsigned, every
// negative whole number is negative; every other number (a fraction, an exponent, a whole number
// above u64, and "-0") is floating point.
struct JsonNumber {
    enum class Kind { unsigned_integer, negative_integer, floating_point };
    Kind kind = Kind::unsigned_integer;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;  // a negative whole number that fits i64
    double floating_value = 0.0;
    // A negative whole number below i64: its text as written, cut like a quoted found value.
    std::string negative_text = {};
};

// Found values are quoted in error texts at most this many bytes long; a longer one is cut on a
// character boundary and marked with "…", so a huge value never becomes a huge message.
inline constexpr std::size_t kMaxQuotedBytes = 100;
inline constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // "…"

// The first kMaxQuotedBytes of `text` (fewer when a UTF-8 sequence would be split), and whether
// anything was left out.
std::string_view quoted_prefix(std::string_view text, bool& cut);

// Appends `text` as a JSON string: quoted, with `"` and `\` escaped, control characters as
// \b \f \n \r \t or \u00xx, and every other byte (UTF-8 included) as it is.
void append_json_string(std::string& out, std::string_view text);

// The shortest digits that read back as `value`, in positional notation (never an exponent),
// with ".0" added when there is no decimal point: 1e3 gives "1000.0", 2^64 "18446744073709552000.0".
std::string format_json_float(double value);

// Descriptions of a found value: "null", "boolean `true`", "integer `5`", "integer `-1`",
// "floating point `1.5`", "string \"x\"", "sequence", "map". A long string is quoted as its
// prefix with the cut mark after the closing quote (string "abc"…), a long negative whole number
// as its prefix with the mark inside the accents (integer `-123…`).
inline constexpr std::string_view kFoundNull = "null";
inline constexpr std::string_view kFoundSequence = "sequence";
inline constexpr std::string_view kFoundMap = "map";
std::string describe_found_bool(bool value);
std::string describe_found_number(const JsonNumber& number);
std::string describe_found_string(std::string_view decoded);

// The errors that carry a found value: "invalid type: " + found + ", expected " + expected for a
// value of the wrong kind, and "invalid value: " in its place for one of the right kind that the
// expected type cannot hold.
std::string invalid_type_text(std::string_view found, std::string_view expected);
std::string invalid_value_text(std::string_view found, std::string_view expected);

}  // namespace zelvora
