/*
 * Turns a Range header into a whole-file, part or unsatisfiable answer for a file of known size.
 * Only a single range in the case-insensitive bytes unit counts. Anything malformed falls back to
 * the whole file rather than an error, while a well-formed range starting at or past the end, or a
 * zero suffix, is unsatisfiable. Part ranges are clamped to the file, so their length is at least
 * 1.
 */
#include "shell/page_server/byte_range.hpp"

#include <limits>

namespace zelvora {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Digits only; a value beyond 64 bits saturates, which still compares correctly with any size.
std::optional<std::uint64_t> parse_number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Saturating at the maximum keeps a twenty-digit position from wrapping round to a small
        // number that would look satisfiable.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool starts_with_bytes_unit(std::string_view value) {
    constexpr std::string_view kUnit = "bytes=";
    if (value.size() < kUnit.size()) return false;
    for (std::size_t i = 0; i < kUnit.size(); ++i) {
        char c = value[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kUnit[i]) return false;
    }
    return true;
}

}  // namespace

RangeRequest parse_range_header(std::optional<std::string_view> header, std::uint64_t size) {
    RangeRequest whole;
    if (!header) return whole;
    std::string_view value = trim(*header);
    if (!starts_with_bytes_unit(value)) return whole;
    // Six is the length of the bytes= prefix already checked.
    value = trim(value.substr(6));
    if (value.empty() || value.find(',') != std::string_view::npos) return whole;

    const std::size_t dash = value.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view first_text = trim(value.substr(0, dash));
    const std::string_view last_text = trim(value.substr(dash + 1));

    RangeRequest answer;
    if (first_text.empty()) {
        // A suffix: the last N bytes.
        const auto suffix = parse_number(last_text);
        if (!suffix) return whole;
        if (*suffix == 0 || size == 0) {
            answer.kind = RangeRequest::Kind::Unsatisfiable;
            return answer;
        }
        // For size 1000, bytes=-200 gives first 800 and length 200; bytes=-5000 is cut to first 0
        // and length 1000.
        const std::uint64_t length = *suffix < size ? *suffix : size;
        answer.kind = RangeRequest::Kind::Part;
        answer.range = {size - length, length};
        return answer;
    }

    const auto first = parse_number(first_text);
    if (!first) return whole;
    std::uint64_t last = std::numeric_limits<std::uint64_t>::max();
    if (!last_text.empty()) {
        const auto parsed = parse_number(last_text);
        if (!parsed || *parsed < *first) return whole;
        last = *parsed;
    }
    if (*first >= size) {
        answer.kind = RangeRequest::Kind::Unsatisfiable;
        return answer;
    }
    // An open end, as in bytes=500- for size 1000, becomes last 999 and so length 500.
    if (last >= size) last = size - 1;
    answer.kind = RangeRequest::Kind::Part;
    answer.range = {*first, last - *first + 1};
    return answer;
}

}  // namespace zelvora
