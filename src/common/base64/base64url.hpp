#pragma once
// Strict decoding of base64 with the URL-safe alphabet (RFC 4648 section 5) and no padding:
// every text has exactly one decoding, so a signature or key cannot be written two ways.

#include "common/result/result.hpp"

#include <string>
#include <string_view>

namespace zelvora {

// Refuses "=" anywhere, any byte outside A-Z a-z 0-9 - _ (white space, "+" and "/"
// included), a length that leaves a single character over, and a last character whose
// unused low bits are not zero. The error names the offending byte and its offset.
Result<std::string> decode_base64url(std::string_view text);

// The matching encoder, without padding.
std::string encode_base64url(std::string_view bytes);

}  // namespace zelvora
