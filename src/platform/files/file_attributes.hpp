#pragma once
// Windows-style file attribute bits and their text form in the "user.DOSATTRIB" extended
// attribute, the convention Windows-compatibility layers use on Linux file systems.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::uint32_t kAttributeReadOnly = 0x1;
inline constexpr std::uint32_t kAttributeHidden = 0x2;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeNormal = 0x80;
inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;

inline constexpr const char* kDosAttributesXattr = "user.DOSATTRIB";

// The attributes to store when hiding a file: drop reparse point, normal, directory and hidden
// (0x492), then add hidden, so read-only, archive and the rest stay.
constexpr std::uint32_t with_hidden_attribute(std::uint32_t attributes) {
    return (attributes & ~std::uint32_t{0x492}) | kAttributeHidden;
}

// Reads "0x" followed by hex digits; the text may end at a NUL (newer writers append binary
// data after it). Anything else is nullopt.
std::optional<std::uint32_t> parse_dos_attributes(std::string_view text);

// "0x" followed by lower-case hex digits, no padding.
std::string format_dos_attributes(std::uint32_t attributes);

}  // namespace zelvora
