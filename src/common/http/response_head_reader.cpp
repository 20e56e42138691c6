/*
 * Turns raw response header lines into the final status and body length. feed() moves from waiting
 * for a status line, to reading fields, to the latched complete_ state. A blank line closes a
 * head, and a 1xx head resets the reader to wait for the next status line. Content-Length values
 * are checked to agree across lines, and any Transfer-Encoding drops the length.
 */
#include "common/http/response_head_reader.hpp"

#include <charconv>
#include <string>

namespace zelvora {
namespace {

constexpr std::string_view kWhitespace = " \t";

std::string_view without_line_ending(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, by adding 32, so no locale takes part in the comparison.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "HTTP/1.1 200 OK" → 200. Nothing for anything else.
std::optional<long> parse_status_line(std::string_view line) {
    constexpr std::string_view prefix = "HTTP/";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    auto space = line.find(' ');
    // Needs three characters after the first space: "HTTP/1.1 200" is the shortest line accepted.
    if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
    auto code = line.substr(space + 1, 3);
    for (char c : code) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // A fourth digit is refused: after the code comes either the line's end or a space before the
    // reason.
    if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
    return (code[0] - '0') * 100L + (code[1] - '0') * 10L + (code[2] - '0');
}

// One Content-Length element: digits only (from_chars takes no sign or space for an
// unsigned type), no overflow.
std::optional<std::uint64_t> parse_length(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    // A value past 2^64−1 gives result_out_of_range, and a stray byte leaves end short, so both
    // give nothing.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

void ResponseHeadReader::start_head(long status) {
    in_head_ = true;
    status_ = status;
    content_length_.reset();
    content_length_invalid_ = false;
    transfer_encoding_ = false;
}

Result<std::optional<ResponseHead>> ResponseHeadReader::feed(std::string_view raw_line) {
    // Every later line is passed over, including trailer fields that might name a length.
    if (complete_) return std::optional<ResponseHead>{};  // trailers
    auto line = without_line_ending(raw_line);

    if (!in_head_) {
        if (line.empty()) return std::optional<ResponseHead>{};
        auto status = parse_status_line(line);
        if (!status) return fail("the server sent a malformed status line");
        start_head(*status);
        return std::optional<ResponseHead>{};
    }

    if (line.empty()) {
        in_head_ = false;
        // in_head_ is already false, so the next status line starts a fresh head through
        // start_head().
        if (status_ / 100 == 1) return std::optional<ResponseHead>{};  // interim head
        ResponseHead head;
        head.status = status_;
        // A Transfer-Encoding decides the body's framing and overrides any Content-Length.
        if (!transfer_encoding_) {
            // A bad length is reported only when the head ends, so a Transfer-Encoding line
            // arriving later still overrides it.
            if (content_length_invalid_) return fail("the server sent an invalid Content-Length");
            head.content_length = content_length_;
        }
        complete_ = true;
        return std::optional<ResponseHead>{head};
    }

    if (line.front() == ' ' || line.front() == '\t') return std::optional<ResponseHead>{};  // folded
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::optional<ResponseHead>{};
    auto name = line.substr(0, colon);
    auto value = trimmed(line.substr(colon + 1));

    if (equals_ignoring_ascii_case(name, "Transfer-Encoding")) {
        transfer_encoding_ = true;
    } else if (equals_ignoring_ascii_case(name, "Content-Length")) {
        // "n" or a list of equal values ("n, n"), and every such header must agree.
        std::size_t start = 0;
        // Uses <= so an empty value or a trailing comma yields one empty element, which
        // parse_length refuses: "5," marks the length invalid.
        while (start <= value.size()) {
            auto comma = value.find(',', start);
            auto element =
                trimmed(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            auto length = parse_length(element);
            // Example: "5, 5" stores 5 twice, while a later "Content-Length: 6" differs and marks
            // the length invalid.
            if (!length || (content_length_ && *content_length_ != *length)) {
                content_length_invalid_ = true;
            } else {
                content_length_ = length;
            }
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    return std::optional<ResponseHead>{};
}

}  // namespace zelvora
