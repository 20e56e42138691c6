/*
 * Implements a pull-style JSON reader that runs over a whole in-memory document or over a
 * ByteSource read through a fixed buffer. Callers step through containers with next_element() and
 * next_member(), read keys and typed scalars, skip unwanted values, and finally call finish().
 * Only the first error is kept, and later fail() calls change nothing. In streaming mode the
 * window cur_..end_ is refilled on demand, and position counters carry across refills so error
 * lines and columns stay exact. A token being decoded is kept in scratch_ when the window moves,
 * nesting is capped at kMaxDepth, and total input is capped at max_bytes_.
 */
#include "common/json/json_reader.hpp"

#include "common/text/utf8.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvora {
namespace {

// Error texts; where a position is known, JsonError::text() follows them with the line and column.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kLoneTrailingSurrogate = "lone trailing surrogate in hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Only the four JSON whitespace bytes count; form feed and vertical tab are not skipped.
bool is_whitespace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

#if defined(__SSE2__)
constexpr std::ptrdiff_t kStringStep = 16;

// Index of the first byte among 16 that ends a plain string run (a quote, a backslash, a control
// character or a non-ASCII byte), or 16 when there is none. As signed bytes, both control
// characters and bytes from 0x80 on are below 0x20.
unsigned first_special_byte(const char* at) {
    // An unaligned load, so any position in a string can be tested while 16 bytes remain in the
    // window.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
        _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
    // One mask bit per byte, the lowest for the first byte, so counting trailing zeros gives the
    // first hit's index.
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    return mask == 0 ? 16 : static_cast<unsigned>(std::countr_zero(mask));
}
#else
constexpr std::ptrdiff_t kStringStep = 8;

// Index of the first byte among 8 that ends a plain string run (a quote, a backslash, a control
// character or a non-ASCII byte), or 8 when there is none. Each test's lowest hit is exact.
unsigned first_special_byte(const char* at) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t word;
    // memcpy loads the eight bytes from any alignment without breaking type rules.
    std::memcpy(&word, at, sizeof word);
    // XOR with a repeated quote or backslash turns a matching byte into zero, which this test
    // marks in that byte's high bit.
    const auto zero_byte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t hits = zero_byte(word ^ (ones * '"')) | zero_byte(word ^ (ones * '\\')) |
                               ((word - ones * 0x20) & ~word & highs) | (word & highs);
    // A hit sits in the top bit of its byte, so dividing the trailing-zero count by 8 gives the
    // byte index: bit 31 gives byte 3.
    return hits == 0 ? 8 : static_cast<unsigned>(std::countr_zero(hits)) / 8;
}
#endif

// Whether a number too large or too small for a double is too large: its first significant
// digit stands at or above the units place.
bool magnitude_is_large(std::string_view text) {
    // Example: "1e400" has one integer digit, so first_digit is 0 and the sum 400 is large;
    // "0.001e-400" has two leading fraction zeros, so first_digit is −3 and the sum −403 is small.
    std::size_t i = text[0] == '-' ? 1 : 0;
    long long integer_digits = 0;
    long long leading_fraction_zeros = 0;
    bool significant = false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (text[i] != '0') significant = true;
        if (significant) ++integer_digits;
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            if (!significant && text[i] == '0')
                ++leading_fraction_zeros;
            else
                significant = true;
        }
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
        // scan_number has already checked the text, so every byte after the sign is a digit.
        for (; i < text.size(); ++i) {
            // Accumulation stops near a billion, so a huge exponent cannot overflow long long yet
            // still settles the sign of the sum.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative) exponent = -exponent;
    }
    const long long first_digit = integer_digits > 0 ? integer_digits - 1 : -(leading_fraction_zeros + 1);
    return first_digit + exponent >= 0;
}

}  // namespace

std::string JsonError::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

JsonReader::JsonReader(std::string_view document)
    : cur_(document.data()), end_(document.data() + document.size()), window_begin_(document.data()) {}

JsonReader::JsonReader(ByteSource& source, JsonStreamSettings settings)
    : source_(&source),
      buffer_(std::make_unique<char[]>(settings.buffer_size == 0 ? 1 : settings.buffer_size)),
      buffer_size_(settings.buffer_size == 0 ? 1 : settings.buffer_size),
      max_bytes_(settings.max_bytes),
      too_long_message_(std::move(settings.too_long_message)) {
    cur_ = end_ = window_begin_ = buffer_.get();
}

// ---- positions and errors

void JsonReader::position_at(const char* at, std::uint64_t& line, std::uint64_t& column) const {
    line = line_base_;
    column = column_base_;
    const char* p = window_begin_;
    const char* line_start = nullptr;
    while (p < at) {
        const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(at - p));
        if (!feed) break;
        ++line;
        p = static_cast<const char*>(feed) + 1;
        line_start = p;
    }
    if (line_start)
        column = static_cast<std::uint64_t>(at - line_start);
    else
        column += static_cast<std::uint64_t>(at - window_begin_);
}

std::uint64_t JsonReader::line() const {
    std::uint64_t at_line, at_column;
    position_at(cur_, at_line, at_column);
    return at_line;
}

std::uint64_t JsonReader::column() const {
    std::uint64_t at_line, at_column;
    position_at(cur_, at_line, at_column);
    return at_column;
}

bool JsonReader::fail(std::string message) {
    // A later failure, often a knock-on of the first, returns false without touching error_.
    if (failed_) return false;
    failed_ = true;
    // Clearing capture_ stops refill() from copying a token that will never be finished.
    capture_ = nullptr;
    error_.message = std::move(message);
    position_at(cur_, error_.line, error_.column);
    return false;
}

bool JsonReader::fail_after_key(std::string message) {
    // A closing brace next is consumed first, so the error's position falls just after it.
    if (!failed_ && peek_after_whitespace() == '}') ++cur_;
    return fail(std::move(message));
}

bool JsonReader::fail_without_position(std::string message) {
    if (failed_) return false;
    failed_ = true;
    capture_ = nullptr;
    error_ = JsonError{std::move(message), 0, 0};
    return false;
}

bool JsonReader::fail_eof_value() { return fail(std::string(kEofValue)); }

JsonNext JsonReader::fail_next(std::string_view message) {
    fail(std::string(message));
    return JsonNext::failed;
}

// ---- input

bool JsonReader::refill() {
    if (!source_ || source_ended_ || failed_) return false;
    // The window is used up: move the position counters to its end, keep a token being captured.
    position_at(end_, line_base_, column_base_);
    // Bytes of an unfinished token move to scratch_ before the buffer is overwritten, and capture_
    // restarts at the new window's start.
    if (capture_) scratch_.append(capture_, end_);
    char* const buffer = buffer_.get();
    cur_ = end_ = window_begin_ = buffer;
    if (capture_) capture_ = buffer;

    // bytes_read_ counts every byte accepted so far; allowed is what may still come.
    const std::uint64_t allowed = max_bytes_ - bytes_read_;
    const bool at_limit = allowed == 0;
    // At the limit one byte is asked for only to learn whether the input goes on.
    const std::size_t wanted = at_limit ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(allowed, buffer_size_));
    // Example: with max_bytes_ 100, 96 read and a buffer of 64, this asks for 4; at 100 it asks
    // for 1, and any byte that arrives means the input is too long.
    auto got = source_->read_some(std::span<char>(buffer, wanted));
    if (!got) return fail_without_position(std::move(got).error());
    // source_ended_ keeps later calls from reading again after the end.
    if (*got == 0) {
        source_ended_ = true;
        return false;
    }
    // The extra byte is discarded, and the error has no position because it concerns the input's
    // size rather than a place in it.
    if (at_limit) return fail_without_position(too_long_message_);
    bytes_read_ += *got;
    end_ = buffer + *got;
    return true;
}

int JsonReader::peek_byte() {
    if (cur_ == end_ && !refill()) return kEnd;
    // The unsigned char cast returns bytes as 0 to 255, never as a negative char.
    return static_cast<unsigned char>(*cur_);
}

int JsonReader::skip_whitespace_and_peek() {
    for (;;) {
        while (cur_ != end_) {
            const auto c = static_cast<unsigned char>(*cur_);
            // Bytes above space are never whitespace, so the common case leaves after one
            // comparison.
            if (c > ' ' || !is_whitespace(c)) return c;
            ++cur_;
        }
        if (!refill()) return kEnd;
    }
}

void JsonReader::begin_capture() {
    // scratch_ stays empty while the token lies within one window, so end_capture() can return a
    // view of the window without copying.
    scratch_.clear();
    capture_ = cur_;
}

std::string_view JsonReader::end_capture() {
    std::string_view text;
    if (scratch_.empty()) {
        // The view points into the window or into scratch_, so it holds only until the next refill
        // or capture.
        text = std::string_view(capture_, static_cast<std::size_t>(cur_ - capture_));
    } else {
        scratch_.append(capture_, cur_);
        text = scratch_;
    }
    capture_ = nullptr;
    return text;
}

// ---- scalars

template <bool Decode>
bool JsonReader::scan_string(std::string_view* decoded) {
    // The opening quote is consumed. Decoding collects the text in the window when it holds the
    // whole string without escapes, else in scratch_.
    if constexpr (Decode) begin_capture();
    for (;;) {
        // Skips plain runs a block at a time while a full block remains; the byte loop below takes
        // the shorter tail and stops at the same special bytes.
        while (end_ - cur_ >= kStringStep) {
            const unsigned plain = first_special_byte(cur_);
            cur_ += plain;
            // A short step means a special byte was found, and cur_ now stands on it.
            if (plain < kStringStep) break;
        }
        while (cur_ != end_) {
            const auto c = static_cast<unsigned char>(*cur_);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
            ++cur_;
        }
        if (cur_ == end_) {
            // A string may span windows; when decoding, refill() has already moved the captured
            // part into scratch_.
            if (!refill()) return fail(std::string(kEofString));
            continue;
        }
        const auto c = static_cast<unsigned char>(*cur_);
        if (c == '"') {
            if constexpr (Decode) *decoded = end_capture();
            ++cur_;
            return true;
        }
        if (c == '\\') {
            if constexpr (Decode) {
                // The text before the backslash goes to scratch_, then the escape's decoded form;
                // capture_ restarts after it, so from here the result is always built in scratch_.
                scratch_.append(capture_, cur_);
                capture_ = nullptr;
            }
            ++cur_;
            // With Decode false, scan_escape appends nothing, so a skipped string only moves cur_.
            if (!scan_escape(Decode)) return false;
            if constexpr (Decode) capture_ = cur_;
            continue;
        }
        // The byte is consumed before the checks, so an error's position lies just after it.
        ++cur_;
        if (c < 0x20) return fail(std::string(kControlCharacter));
        if (!scan_utf8_sequence(c)) return false;
    }
}

bool JsonReader::scan_utf8_sequence(unsigned char lead) {
    // The lead byte is consumed. Well-formed sequences only (no overlong forms, no surrogates,
    // nothing above U+10FFFF).
    int continuation;
    unsigned char low = 0x80, high = 0xBF;
    // Per the rule above, E0 needs a second byte from A0 on, ED stops it at 9F, and F4 stops it at
    // 8F.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Leads below C2 or above F4, including stray continuation bytes, end here.
        return fail(std::string(kInvalidCodePoint));
    }
    for (int i = 0; i < continuation; ++i) {
        const int c = peek_byte();
        if (c == kEnd) return fail(std::string(kEofString));
        ++cur_;
        if (c < low || c > high) return fail(std::string(kInvalidCodePoint));
        // Only the first continuation byte has the narrowed range; the rest take the full 80 to
        // BF.
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

bool JsonReader::scan_hex4(unsigned& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = peek_byte();
        if (c == kEnd) return fail(std::string(kEofString));
        ++cur_;
        const int digit = hex_value(c);
        if (digit < 0) return fail(std::string(kInvalidEscape));
        // Example: "00e9" gives 0, 0, 14 and then 233.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

bool JsonReader::scan_escape(bool decode) {
    // The backslash is consumed.
    const int c = peek_byte();
    if (c == kEnd) return fail(std::string(kEofString));
    ++cur_;
    char simple;
    switch (c) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        case 'u': {
            unsigned unit;
            if (!scan_hex4(unit)) return false;
            // A string that is dropped is checked for JSON grammar only, where any four hex
            // digits make an escape; half of a surrogate pair is refused only in a kept string.
            if (!decode) return true;
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(std::string(kLoneTrailingSurrogate));
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A leading surrogate must be followed at once by an escaped trailing one.
                for (const char expected : {'\\', 'u'}) {
                    const int next = peek_byte();
                    if (next == kEnd) return fail(std::string(kEofString));
                    ++cur_;
                    if (next != expected) return fail(std::string(kLoneLeadingSurrogate));
                }
                unsigned trail;
                if (!scan_hex4(trail)) return false;
                if (trail < 0xDC00 || trail > 0xDFFF) return fail(std::string(kLoneLeadingSurrogate));
                unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
            }
            if (decode) append_utf8(scratch_, unit);
            return true;
        }
        default: return fail(std::string(kInvalidEscape));
    }
    if (decode) scratch_.push_back(simple);
    return true;
}

bool JsonReader::scan_literal(std::string_view rest) {
    // The first letter is consumed.
    for (const char expected : rest) {
        const int c = peek_byte();
        if (c == kEnd) return fail_eof_value();
        ++cur_;
        if (c != static_cast<unsigned char>(expected)) return fail(std::string(kExpectedIdent));
    }
    return true;
}

bool JsonReader::scan_number(JsonNumber* number) {
    // At a '-' or a digit. Skipping (no `number`) checks the grammar only.
    if (number) begin_capture();
    int c = peek_byte();
    if (c == '-') {
        ++cur_;
        c = peek_byte();
    }
    if (c == kEnd) return fail_eof_value();
    ++cur_;
    if (c == '0') {
        c = peek_byte();
        // A zero followed by another digit, as in "01", is refused.
        if (is_digit(c)) {
            ++cur_;
            return fail(std::string(kInvalidNumber));
        }
    } else if (is_digit(c)) {
        while (is_digit(c = peek_byte())) ++cur_;
    } else {
        return fail(std::string(kInvalidNumber));
    }
    bool integral = true;
    if (c == '.') {
        integral = false;
        ++cur_;
        c = peek_byte();
        // At least one digit must follow the point, and likewise the exponent: "1." and "1e" fail.
        if (c == kEnd) return fail_eof_value();
        ++cur_;
        if (!is_digit(c)) return fail(std::string(kInvalidNumber));
        while (is_digit(c = peek_byte())) ++cur_;
    }
    if (c == 'e' || c == 'E') {
        integral = false;
        ++cur_;
        c = peek_byte();
        if (c == '+' || c == '-') {
            ++cur_;
            c = peek_byte();
        }
        if (c == kEnd) return fail_eof_value();
        ++cur_;
        if (!is_digit(c)) return fail(std::string(kInvalidNumber));
        while (is_digit(c = peek_byte())) ++cur_;
    }
    // After a failed refill peek_byte() returns kEnd, which ends the digit loops like any
    // non-digit, so the recorded failure is checked here.
    if (failed_) return false;  // the input failed while the number was being read
    if (!number) return true;
    return convert_number(end_capture(), integral, *number);
}

bool JsonReader::convert_number(std::string_view text, bool integral, JsonNumber& number) {
    const bool negative = text[0] == '-';
    if (integral) {
        std::uint64_t magnitude = 0;
        bool fits = true;
        // Stops before magnitude*10+digit would pass 2^64−1, leaving fits false.
        for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
            const auto digit = static_cast<std::uint64_t>(text[i] - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                fits = false;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        constexpr std::uint64_t kLargestNegative = std::uint64_t{1} << 63;
        // Example: "42" gives unsigned 42, "-5" gives negative −5, and "-9223372036854775808"
        // (magnitude 2^63) is the lowest that still fits.
        if (fits && !negative) {
            number = {JsonNumber::Kind::unsigned_integer, magnitude, 0, 0.0, {}};
            return true;
        }
        // "-0" is no integer: it is the floating-point negative zero.
        if (fits && magnitude != 0 && magnitude <= kLargestNegative) {
            // 0 - magnitude wraps in unsigned arithmetic, and C++20 converts it to int64
            // modularly, so 2^63 becomes the lowest int64.
            number = {JsonNumber::Kind::negative_integer, 0, static_cast<std::int64_t>(0 - magnitude), 0.0, {}};
            return true;
        }
        // Below i64 a negative whole number is still an integer (an "invalid value" for an
        // unsigned field). Its text is kept up to one byte past what a description quotes, so
        // the description still sees where it has to cut.
        if (negative && magnitude != 0) {
            number = {JsonNumber::Kind::negative_integer, 0, 0, 0.0, std::string(text.substr(0, kMaxQuotedBytes + 1))};
            return true;
        }
    }
    // Reached by fractions, exponents, "-0" and positive whole numbers above u64, which all become
    // doubles.
    double value = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reports out of range for both overflow and underflow and leaves value alone;
    // magnitude_is_large tells them apart, and an underflow becomes a zero of the number's sign.
    if (parsed.ec == std::errc::result_out_of_range) {
        if (magnitude_is_large(text)) return fail(std::string(kNumberOutOfRange));
        value = negative ? -0.0 : 0.0;
    }
    number = {JsonNumber::Kind::floating_point, 0, 0, value, {}};
    return true;
}

// ---- values

bool JsonReader::fail_invalid_type(std::string_view expected) {
    // Consumes the value that was found so the message can describe it and the error lies after
    // it; a malformed value reports its own syntax error instead.
    const int c = peek_after_whitespace();
    std::string found;
    switch (c) {
        case kEnd: return fail_eof_value();
        case 'n':
            ++cur_;
            if (!scan_literal("ull")) return false;
            found = kFoundNull;
            break;
        case 't':
            ++cur_;
            if (!scan_literal("rue")) return false;
            found = describe_found_bool(true);
            break;
        case 'f':
            ++cur_;
            if (!scan_literal("alse")) return false;
            found = describe_found_bool(false);
            break;
        case '"': {
            ++cur_;
            std::string_view text;
            if (!scan_string<true>(&text)) return false;
            found = describe_found_string(text);
            break;
        }
        // Containers are not consumed: only their type is named, and the error stands at their
        // opening byte.
        case '[': found = kFoundSequence; break;
        case '{': found = kFoundMap; break;
        default:
            if (c == '-' || is_digit(c)) {
                JsonNumber number;
                if (!scan_number(&number)) return false;
                found = describe_found_number(number);
                break;
            }
            // Any other byte starts no value at all.
            ++cur_;
            return fail(std::string(kExpectedValue));
    }
    return fail(invalid_type_text(found, expected));
}

bool JsonReader::read_string(std::string& out) {
    const int c = peek_after_whitespace();
    if (c != '"') return fail_invalid_type("a string");
    ++cur_;
    std::string_view text;
    if (!scan_string<true>(&text)) return false;
    out.assign(text);
    return true;
}

bool JsonReader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type) {
    const int c = peek_after_whitespace();
    if (c != '-' && !is_digit(c)) return fail_invalid_type(type);
    if (c != '-') {
        // The common case at once: up to 19 digits (no overflow), no leading zero, and within the
        // window a byte after them that cannot go on with the number. Anything else takes the
        // general road below, which gives every message.
        const char* const first = cur_;
        // Nineteen digits cannot overflow, since 9999999999999999999 is below 2^64.
        const char* const limit = end_ - first > 19 ? first + 19 : end_;
        const char* p = first;
        std::uint64_t value = 0;
        while (p != limit && is_digit(*p)) value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
        // Example: "123," in the window gives 123 in one pass, while "0123", "12.5" or digits
        // running to the window's end take the general road.
        if (p != end_ && !is_digit(*p) && *p != '.' && *p != 'e' && *p != 'E' && (*first != '0' || p - first == 1) &&
            value <= max) {
            cur_ = p;
            out = value;
            return true;
        }
    }
    JsonNumber number;
    if (!scan_number(&number)) return false;
    // A whole number above max, or a negative one, gets an invalid-value text; a floating-point
    // number gets an invalid-type text.
    switch (number.kind) {
        case JsonNumber::Kind::unsigned_integer:
            if (number.unsigned_value <= max) {
                out = number.unsigned_value;
                return true;
            }
            [[fallthrough]];
        case JsonNumber::Kind::negative_integer: return fail(invalid_value_text(describe_found_number(number), type));
        case JsonNumber::Kind::floating_point: break;
    }
    return fail(invalid_type_text(describe_found_number(number), type));
}

bool JsonReader::read_u64(std::uint64_t& out) {
    return read_unsigned(out, std::numeric_limits<std::uint64_t>::max(), "u64");
}

bool JsonReader::read_u32(std::uint32_t& out) {
    std::uint64_t value = 0;
    if (!read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32")) return false;
    // The narrowing is exact because read_unsigned already enforced the u32 maximum.
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool JsonReader::read_bool(bool& out) {
    const int c = peek_after_whitespace();
    if (c == 't' || c == 'f') {
        ++cur_;
        if (!scan_literal(c == 't' ? "rue" : "alse")) return false;
        out = c == 't';
        return true;
    }
    return fail_invalid_type("a boolean");
}

bool JsonReader::read_optional_u64(std::optional<std::uint64_t>& out) {
    // null clears the optional; any other value must read as a u64.
    if (peek_after_whitespace() == 'n') {
        ++cur_;
        if (!scan_literal("ull")) return false;
        out.reset();
        return true;
    }
    std::uint64_t value = 0;
    if (!read_u64(value)) return false;
    out = value;
    return true;
}

bool JsonReader::skip_value() {
    const int c = peek_after_whitespace();
    switch (c) {
        case kEnd: return fail_eof_value();
        // Strings here are checked but not decoded, so surrogate halves are not paired.
        case '"': ++cur_; return scan_string<false>(nullptr);
        case 'n': ++cur_; return scan_literal("ull");
        case 't': ++cur_; return scan_literal("rue");
        case 'f': ++cur_; return scan_literal("alse");
        case '[': {
            // Recursion is bounded by kMaxDepth.
            if (!open_container()) return false;
            for (bool first = true;; first = false) {
                const JsonNext next = next_element(first);
                // item means another element follows; end closes the array and returns true, while
                // failed returns false.
                if (next != JsonNext::item) return next == JsonNext::end;
                if (!skip_value()) return false;
            }
        }
        case '{': {
            if (!open_container()) return false;
            for (bool first = true;; first = false) {
                const JsonNext next = next_member(first);
                if (next != JsonNext::item) return next == JsonNext::end;
                // next_member() left cur_ on the key's opening quote.
                ++cur_;
                if (!scan_string<false>(nullptr) || !read_colon() || !skip_value()) return false;
            }
        }
        default:
            if (c == '-' || is_digit(c)) return scan_number(nullptr);
            ++cur_;
            return fail(std::string(kExpectedValue));
    }
}

bool JsonReader::finish() {
    // Reaching the end still reports failure when an error was recorded earlier, such as a failed
    // read that ended the input.
    if (peek_after_whitespace() == kEnd) return !failed_;
    ++cur_;
    return fail(std::string(kTrailingCharacters));
}

// ---- arrays and objects

bool JsonReader::open_container() {
    ++cur_;
    // The bracket is consumed before the depth check, so the recursion error points just after it.
    if (depth_ >= kMaxDepth) return fail(std::string(kRecursionLimit));
    ++depth_;
    return true;
}

// One step inside an array or object: its end, or the next item after a comma.
JsonNext JsonReader::next_in_container(bool first, char close, std::string_view eof_message,
                                       std::string_view expected_comma_message) {
    int c = peek_after_whitespace();
    if (c == kEnd) return fail_next(eof_message);
    if (c == close) {
        ++cur_;
        // Balances the open_container() increment for this container.
        --depth_;
        return JsonNext::end;
    }
    // From the second item on, a comma is required, and a closing bracket right after it is a
    // trailing comma: "[1,]" fails here.
    if (!first) {
        ++cur_;
        if (c != ',') return fail_next(expected_comma_message);
        c = peek_after_whitespace();
        if (c == kEnd) return fail_next(kEofValue);
        if (c == close) {
            ++cur_;
            return fail_next(kTrailingComma);
        }
    }
    return JsonNext::item;
}

JsonNext JsonReader::next_element(bool first) {
    return next_in_container(first, ']', kEofList, kExpectedListCommaOrEnd);
}

JsonNext JsonReader::next_member(bool first) {
    const JsonNext next = next_in_container(first, '}', kEofObject, kExpectedObjectCommaOrEnd);
    if (next != JsonNext::item) return next;
    // Keys must be strings; the quote is left for read_key() to consume.
    if (peek_after_whitespace() != '"') {
        ++cur_;
        return fail_next(kKeyMustBeString);
    }
    return JsonNext::item;
}

bool JsonReader::read_key(std::string_view& key) {
    ++cur_;  // the quote that next_member() saw
    return scan_string<true>(&key);
}

bool JsonReader::read_colon_after_whitespace() {
    const int c = peek_after_whitespace();
    if (c == kEnd) return fail(std::string(kEofObject));
    // The byte is consumed even when it is not a colon, so the error points after it.
    ++cur_;
    if (c != ':') return fail(std::string(kExpectedColon));
    return true;
}

bool JsonReader::end_fixed_array() {
    // Closes an array whose length the caller knows, refusing any further element. Example: after
    // two items of "[1,2,3]" the comma leads to "trailing characters", while "[1,2,]" gives
    // "trailing comma".
    const int c = peek_after_whitespace();
    if (c == kEnd) return fail(std::string(kEofList));
    ++cur_;
    if (c == ']') {
        --depth_;
        return true;
    }
    if (c == ',') {
        const int after = peek_after_whitespace();
        // The byte after the comma is consumed when present, so the error stands just past it.
        if (after != kEnd) ++cur_;
        return fail(std::string(after == ']' ? kTrailingComma : kTrailingCharacters));
    }
    return fail(std::string(kTrailingCharacters));
}

// ---- field readers as values or errors

namespace {

template <class T, class Read>
Result<T, JsonError> read_as_result(JsonReader& reader, Read read) {
    // Starts value-initialised and is returned only when the read succeeds; otherwise the reader's
    // recorded error is returned.
    T value{};
    if (!read(value)) return fail(reader.error());
    return value;
}

}  // namespace

// The same reads as the reader's bool methods, but giving the value or the JsonError as a Result.
Result<std::uint64_t, JsonError> json_read_u64(JsonReader& reader) {
    return read_as_result<std::uint64_t>(reader, [&](std::uint64_t& v) { return reader.read_u64(v); });
}

Result<std::uint32_t, JsonError> json_read_u32(JsonReader& reader) {
    return read_as_result<std::uint32_t>(reader, [&](std::uint32_t& v) { return reader.read_u32(v); });
}

Result<bool, JsonError> json_read_bool(JsonReader& reader) {
    return read_as_result<bool>(reader, [&](bool& v) { return reader.read_bool(v); });
}

Result<std::string, JsonError> json_read_string(JsonReader& reader) {
    return read_as_result<std::string>(reader, [&](std::string& v) { return reader.read_string(v); });
}

Result<std::optional<std::uint64_t>, JsonError> json_read_optional_u64(JsonReader& reader) {
    return read_as_result<std::optional<std::uint64_t>>(
        reader, [&](std::optional<std::uint64_t>& v) { return reader.read_optional_u64(v); });
}

}  // namespace zelvora
