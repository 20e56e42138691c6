/*
 * Turns the host part of a URL into its serialized text. parse_host chooses the path: text in
 * brackets goes through parse_ipv6 and serialize_ipv6; an opaque host is only checked for
 * forbidden characters and percent-encoded; any other host is percent-decoded and mapped to ASCII
 * by domain_to_ascii. When that name's last label reads as a number, the whole name must parse as
 * an IPv4 address, which serialize_ipv4 writes in dotted decimal. The helpers share no state, and
 * any failure becomes the Result's error with no retry as another kind of host.
 */
#include "common/url/url_host.hpp"

#include "common/url/url_idna.hpp"
#include "common/url/url_percent.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvora::url_detail {
namespace {

using namespace std::string_view_literals;

using Ipv6Address = std::array<std::uint16_t, 8>;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Always yields at least one part, and empty labels stay as empty parts: "a..b." gives "a", "",
// "b", "". Callers can therefore read back() without checking for an empty vector.
std::vector<std::string_view> split_on_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? text.npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// One part of an IPv4 address: decimal, octal with a leading "0", or hex after "0x".
// Values saturate well above 2^32 so that any overlong part still fails the range test.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        radix = 16;
    } else if (text.size() >= 2 && text[0] == '0') {
        text.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hex_value(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
        value = value >= kSaturated ? kSaturated : value * radix + static_cast<unsigned>(digit);
    }
    return value;
}

// A trailing dot is dropped before the test, but a name that is only empty gives false. Any
// all-decimal last label counts, even one like "09" that parse_ipv4_number refuses as octal, so
// "example.09" goes on to parse_ipv4 and fails there.
bool ends_in_a_number(std::string_view domain) {
    auto parts = split_on_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
    return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view text) {
    auto parts = split_on_dots(text);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return fail("invalid IPv4 address");
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return fail("invalid IPv4 address");
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return fail("invalid IPv4 address");
    // The last number fills every byte the earlier ones leave: with n numbers it must be below
    // 2^(8*(5-n)), from 2^32 for one number down to 256 for four.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return fail("invalid IPv4 address");
    std::uint64_t address = numbers.back();
    // Each earlier number takes one byte from the top. For "192.168.1" the sum is 192<<24 +
    // 168<<16 + 1, which serializes as 192.168.0.1.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

// Reads the text inside the brackets into eight 16-bit pieces. compress records the piece index
// where "::" stood; the pieces after it are parsed in place and moved to the end once the input is
// used up.
Result<Ipv6Address> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t at = 0;
    const auto at_end = [&] { return at >= input.size(); };
    const auto invalid = [] { return fail("invalid IPv6 address"); };

    if (!at_end() && input[at] == ':') {
        if (input.size() < 2 || input[1] != ':') return invalid();
        at += 2;
        // Advancing piece here, and at a later "::", reserves one zero piece for the gap. As a
        // result "1:2:3:4:5:6:7::8" reaches piece 8 and fails.
        compress = ++piece;
    }
    while (!at_end()) {
        if (piece == 8) return invalid();
        if (input[at] == ':') {
            if (compress) return invalid();
            ++at;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !at_end() && hex_value(input[at]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hex_value(input[at]));
            ++at;
            ++length;
        }
        if (!at_end() && input[at] == '.') {
            // An IPv4 address in the last 32 bits.
            if (length == 0 || piece > 6) return invalid();
            // Rewinds over the digits just read as hex so the first IPv4 number is read again in
            // decimal. piece must be 6 or less so that the two pieces the IPv4 address fills still
            // fit.
            at -= length;
            int numbers_seen = 0;
            while (!at_end()) {
                if (numbers_seen > 0) {
                    if (input[at] != '.' || numbers_seen >= 4) return invalid();
                    ++at;
                }
                if (at_end() || !is_digit(input[at])) return invalid();
                std::optional<unsigned> number;
                while (!at_end() && is_digit(input[at])) {
                    const unsigned digit = static_cast<unsigned>(input[at] - '0');
                    if (!number)
                        number = digit;
                    else if (*number == 0)
                        return invalid();  // no leading zeros
                    else
                        number = *number * 10 + digit;
                    if (*number > 255) return invalid();
                    ++at;
                }
                // Each pair of numbers makes one piece, so 1.2 becomes 0x0102. The value stays
                // within 16 bits because each number is at most 255.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *number);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return invalid();
            break;
        }
        if (!at_end() && input[at] == ':') {
            ++at;
            // A piece followed by a single colon at the very end, as in "1:", is refused.
            if (at_end()) return invalid();
        } else if (!at_end()) {
            return invalid();
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return invalid();
    }
    return address;
}

// Lower-case hex pieces; the first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address) {
    std::optional<std::size_t> compress;
    std::size_t best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t end = i;
        while (end < 8 && address[end] == 0) ++end;
        if (end - i > best_length) {
            best_length = end - i;
            compress = i;
        }
        i = end == i ? i + 1 : end;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i == *compress) {
            // The piece before the run has already written its ':', so one more colon makes "::";
            // at index 0 both colons are written. For 1:0:0:0:0:0:0:2 the result is "[1::2]".
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        std::string piece;
        // Builds the digits from the lowest nibble up and always writes at least one, so 0 prints
        // as "0" and 0x0102 as "102".
        for (unsigned value = address[i]; piece.empty() || value != 0; value >>= 4)
            piece.insert(piece.begin(), kHex[value & 0xF]);
        out += piece;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

Result<std::string> parse_opaque_host(std::string_view input) {
    // The sv literal keeps the embedded NUL, so a NUL byte is refused as well. '%' is not in the
    // set, so escapes already in the text pass through unchanged.
    static constexpr std::string_view kForbiddenHost = " #/:<>?@[\\]^|\0\t\n\r"sv;
    if (input.find_first_of(kForbiddenHost) != std::string_view::npos) return fail("invalid host character");
    std::string out;
    // Only the remaining C0 controls, DEL and non-ASCII bytes become %XX here, because tab,
    // newline, CR and NUL were already refused.
    append_percent_encoded(out, input, EncodeSet::c0_control);
    return out;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
    // Brackets are checked before is_opaque, so opaque hosts may also be IPv6 literals.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return fail("invalid IPv6 address");
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return fail(std::move(address).error());
        return serialize_ipv6(*address);
    }
    // An empty opaque host passes and yields an empty string; only the domain path refuses an
    // empty result.
    if (is_opaque) return parse_opaque_host(input);
    // Escapes are decoded before the ASCII mapping, so "%41" is treated like "A". The decoded
    // bytes may be ill-formed UTF-8.
    auto ascii = domain_to_ascii(percent_decode(input));
    if (!ascii) return ascii;
    if (!ends_in_a_number(*ascii)) return ascii;
    // A name whose last label is numeric must be a valid IPv4 address; failing here fails the
    // whole host instead of keeping the domain.
    auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return fail(std::move(ipv4).error());
    return serialize_ipv4(*ipv4);
}

}  // namespace zelvora::url_detail
