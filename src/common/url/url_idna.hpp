#pragma once
// The URL Standard's "domain to ASCII" for hosts of special URLs.

#include "common/result/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvora::url_detail {

// The failure of a host that is empty where the scheme needs one, or becomes empty in ASCII.
inline constexpr std::string_view kEmptyHostText = "empty host";

// Maps a percent-decoded host (UTF-8, possibly ill-formed) to its ASCII form with UTS 46
// ToASCII as the URL Standard configures it, then refuses an empty result and forbidden
// domain code points.
Result<std::string> domain_to_ascii(std::string_view domain);

// The output buffer of the first conversion, for a domain of `domain_bytes`. A label of one
// Cyrillic letter (2 bytes and a dot) becomes "xn--" and three characters (8 bytes), so the
// buffer allows four times the input: the usual hosts are converted once, not measured first.
std::size_t first_ascii_capacity(std::size_t domain_bytes);

}  // namespace zelvora::url_detail
