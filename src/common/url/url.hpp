#pragma once
// URL parsing by the WHATWG URL Standard (the rules browsers and Node.js share), used to
// judge catalogue source URLs and to join "objects/<digest>" onto them.
//
// The Standard's basic URL parser in full for every scheme: the special ones (http, https,
// ws, wss, ftp), "file" with its drive-letter rules, and the others with opaque hosts and
// opaque paths. Left out: the encoding override (queries are always UTF-8), the state
// override that only the URL object's setters use, and "blob:" origins. Hosts go through
// UTS 46 as ICU implements it. Input is taken as UTF-8; ill-formed UTF-8 is percent-encoded
// byte for byte in paths, queries and fragments and makes a domain fail.
//
// Node.js 20 (Ada 2.9) is behind the Standard in a few places, where this module follows
// the Standard: "^" in a path is percent-encoded; a space in an opaque path right before "?"
// or "#" becomes "%20"; a final ".." that empties a non-special path leaves "/"
// ("sc://h/.." is "sc://h/"); and a label that UTS 46 CheckBidi or Punycode validation
// refuses makes the host fail ("a" + U+05D0, "1" + U+05D0, U+0661 alone, "xn--ab-").

#include "common/result/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct Url {
    std::string scheme;  // lower-case, without ':'
    std::string username, password;
    std::optional<std::string> host;      // serialized host; nullopt when the URL has none
    std::optional<std::uint16_t> port;    // nullopt when absent or the scheme's default
    std::string path;                     // serialized path ("/" at least for special schemes)
    std::optional<std::string> query;     // without '?'; "" for a bare '?'
    std::optional<std::string> fragment;  // without '#'; "" for a bare '#'

    std::string href() const;
};

// Parses an absolute URL. Errors are short English phrases such as "invalid port number".
Result<Url> parse_url(std::string_view input);

// Parses `input` as an absolute URL or as a reference relative to `base`, which must be a
// URL that parse_url produced.
Result<Url> parse_url(std::string_view input, const Url& base);

}  // namespace zelvora
