/*
 * Checks UTF-8 and replaces its ill-formed parts with U+FFFD. Both public functions walk the bytes
 * through sequence_length, which reads the lead byte to decide how many continuation bytes follow
 * and which range the first of them may take; is_valid_utf8 stops at the first failure, while
 * utf8_lossy writes one replacement and moves on by the bytes that failed.
 */
#include "main/utf8_text.hpp"

#include <cstddef>

namespace zelvora {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 with `consumed` set to the bytes that form
// the ill-formed part (at least one).
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& consumed) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return 1;
    std::size_t continuation;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        // After E0 the next byte must be A0 to BF, which refuses overlong three-byte forms; after
        // ED it must be 80 to 9F, which refuses the surrogates.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        // After F0 the next byte must be 90 or above, which refuses overlong four-byte forms;
        // after F4 at most 8F, which keeps the value at or below U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // C0, C1, F5 to FF and a lone continuation byte (80 to BF) never begin a sequence, so
        // exactly one byte is replaced.
        consumed = 1;
        return 0;
    }
    std::size_t next = at + 1;
    for (std::size_t i = 0; i < continuation; ++i, ++next) {
        if (next == bytes.size()) break;
        const auto c = static_cast<unsigned char>(bytes[next]);
        if (c < low || c > high) break;
        // Only the first continuation byte has a narrowed range; every later one is back to 80 to
        // BF.
        low = 0x80;
        high = 0xBF;
    }
    if (next - at == continuation + 1) return continuation + 1;
    // Example: E2 82 followed by 'A' stops at 'A' with next - at = 2, so both bytes become one
    // U+FFFD and 'A' is read afresh; a sequence cut off by the end of the text fails the same way.
    consumed = next - at;
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = sequence_length(bytes, at, consumed);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t length = sequence_length(bytes, at, consumed);
        if (length == 0) {
            out += kReplacement;
            at += consumed;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace zelvora
