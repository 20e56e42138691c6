/*
 * Implements percent-encoding at the byte level. in_encode_set decides membership for one byte,
 * append_percent_encoded writes "%XX" for each byte the chosen set holds, and percent_decode
 * undoes well-formed escapes.
 */
#include "common/url/url_percent.hpp"

namespace zelvora::url_detail {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool in_any(unsigned char byte, std::string_view members) {
    return members.find(static_cast<char>(byte)) != members.npos;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    // Bytes outside printable ASCII, including DEL and every byte of a UTF-8 sequence, belong to
    // every set, so each case lists only its printable additions.
    if (byte < 0x20 || byte > 0x7E) return true;
    switch (set) {
        case EncodeSet::c0_control: return false;
        case EncodeSet::fragment: return in_any(byte, " \"<>`");
        case EncodeSet::query: return in_any(byte, " \"#<>");
        case EncodeSet::special_query: return in_any(byte, " \"#<>'");
        case EncodeSet::path: return in_any(byte, " \"#<>?^`{}");
        case EncodeSet::userinfo: return in_any(byte, " \"#<>?^`{}/:;=@[\\]|");
    }
    // An EncodeSet value outside the listed ones encodes every byte.
    return true;
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (in_encode_set(byte, set)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Needs two hex digits after '%': "%41" gives 'A', while "%4" at the end or "%zz" is
        // copied as is.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace zelvora::url_detail
