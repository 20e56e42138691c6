/*
 * Encodes scalar values as UTF-8 and judges byte sequences by Unicode's well-formedness table.
 * utf8_sequence_length is the single judge that decode_utf8, is_valid_utf8 and utf8_lossy all rely
 * on. It either accepts a sequence whole or reports the length of its maximal ill-formed subpart,
 * and the lossy repair uses that length to decide how many bytes one U+FFFD replaces.
 */
#include "common/text/utf8.hpp"

namespace zelvora {

// The size of the value picks the form: one to four bytes. For example, U+00E9 gives 0xC3 (0xC0 |
// 3) followed by 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at, std::size_t& ill_formed) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return 1;
    // Continuation bytes needed, and the range the first of them must lie in.
    std::size_t needed;
    unsigned char low = 0x80, high = 0xBF;
    // Leads 0x80 to 0xC1 and 0xF5 to 0xFF fall to the last branch: lone continuation bytes,
    // overlong two-byte leads and leads beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        // E0 narrows the first continuation byte to A0..BF to rule out overlong forms, and ED
        // narrows it to 80..9F to rule out surrogates.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ill_formed = 1;
        return 0;
    }
    std::size_t next = at + 1;
    // Only the first continuation byte uses the narrowed range, because the increment resets low
    // and high to 80..BF. Reaching the end of input also stops the loop, so a truncated sequence
    // is ill-formed.
    for (std::size_t taken = 0; taken < needed && next < bytes.size(); ++taken, ++next, low = 0x80, high = 0xBF) {
        const auto c = static_cast<unsigned char>(bytes[next]);
        if (c < low || c > high) break;
    }
    if (next - at == needed + 1) return needed + 1;
    // Counts the lead plus the continuation bytes accepted before the first bad one. For E2 82 41
    // this is 2, so the 41 is judged afresh.
    ill_formed = next - at;
    return 0;
}

std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& at) {
    std::size_t ill_formed = 0;
    const std::size_t length = utf8_sequence_length(bytes, at, ill_formed);
    if (length == 0) return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[at]);
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = lead & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
    at += length;
    return value;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t ill_formed = 0;
        const std::size_t length = utf8_sequence_length(bytes, at, ill_formed);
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
        std::size_t ill_formed = 0;
        const std::size_t length = utf8_sequence_length(bytes, at, ill_formed);
        if (length == 0) {
            // The skip is never zero, so the loop always advances. F0 9F 41 becomes U+FFFD
            // followed by "A".
            out += kReplacementCharacterUtf8;
            at += ill_formed;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace zelvora
