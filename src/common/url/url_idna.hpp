#pragma once
// The URL Standard's "domain to ASCII" for hosts of special URLs.

#include "platform/files/result.hpp"

#include <string>
#include <string_view>

namespace zelvora::url_detail {

// Maps a percent-decoded host (UTF-8, possibly ill-formed) to its ASCII form with UTS 46
// ToASCII as the URL Standard configures it, then refuses an empty result and forbidden
// domain code points.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace zelvora::url_detail
