#pragma once
// UTF-8 encoding, checking and lossy repair, shared by every module that handles outside text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kReplacementCharacterUtf8 = "\xEF\xBF\xBD";  // U+FFFD

// Appends the UTF-8 form of a scalar value (the caller passes no surrogate).
void append_utf8(std::string& out, char32_t code_point);

// The length of the well-formed sequence at `at` (Unicode table 3-7: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is ill-formed; then `ill_formed` is the
// length of its maximal ill-formed subpart (at least one byte).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at, std::size_t& ill_formed);

// Decodes the well-formed sequence at `at` and moves past it; nullopt when it is ill-formed.
std::optional<char32_t> decode_utf8(std::string_view bytes, std::size_t& at);

bool is_valid_utf8(std::string_view bytes);

// `bytes` with one U+FFFD for each maximal ill-formed subpart, the replacement practice that
// Unicode recommends and WHATWG decoders follow.
std::string utf8_lossy(std::string_view bytes);

}  // namespace zelvora
