#pragma once
// Host parsing of the URL Standard: bracketed IPv6, IPv4 in its many number forms,
// domains through IDNA, and the opaque hosts of non-special schemes.

#include "common/result/result.hpp"

#include <string>
#include <string_view>

namespace zelvora::url_detail {

// Parses the host text between the authority's "@" and its port and gives the serialized
// host: "[v6]" in canonical form, a dotted-decimal IPv4 address, an ASCII domain, or for
// `is_opaque` (non-special schemes) the percent-encoded text.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace zelvora::url_detail
