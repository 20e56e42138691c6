#pragma once
// Percent-encoding for the URL parser: the encode sets of the URL Standard and the
// byte-wise decoder used on hosts.

#include <string>
#include <string_view>

namespace zelvora::url_detail {

enum class EncodeSet {
    c0_control,     // C0 controls and every byte above U+007E
    fragment,       // C0 control set + space " < > `
    query,          // C0 control set + space " # < >
    special_query,  // query set + '
    path,           // query set + ? ^ ` { }
    userinfo,       // path set + / : ; = @ [ \ ] |
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` to `out`, writing every byte of `set` as "%XX" (upper-case hex). UTF-8 is
// encoded byte by byte, which is the same as encoding each code point's UTF-8 form.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Replaces each "%" followed by two hex digits with that byte; any other "%" stays.
std::string percent_decode(std::string_view text);

}  // namespace zelvora::url_detail
