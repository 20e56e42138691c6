#pragma once
// Case folding for path comparisons. Two foldings exist and are never mixed: full Unicode
// lower case (path sets and maps) and ASCII lower case (name tests that Windows makes with
// its ASCII-only rules). Neither depends on the process locale.

#include <string>
#include <string_view>

namespace zelvora {

// Full Unicode lower-case mapping of the root locale ("İ" becomes "i̇", a final "Σ" becomes
// "ς", "ß" stays). Text that is all ASCII never reaches ICU. Ill-formed UTF-8 is copied
// through unchanged rather than rejected.
std::string unicode_lower(std::string_view utf8);

// Whether every byte is below 0x80. Judged eight bytes at a time: it runs on every catalogue path.
bool is_all_ascii(std::string_view text);

// Lower-cases A to Z only; every other byte stays as it is.
std::string ascii_lower(std::string_view text);

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Equal when the texts differ at most in the letter case of A to Z.
bool ascii_iequals(std::string_view a, std::string_view b);

// Whether `text` ends with `lower_suffix` ignoring the case of A to Z in `text`;
// `lower_suffix` must already be lower case.
bool ends_with_ascii_ci(std::string_view text, std::string_view lower_suffix);

// Whether `text` begins with `lower_prefix` ignoring the case of A to Z in `text`;
// `lower_prefix` must already be lower case.
bool starts_with_ascii_ci(std::string_view text, std::string_view lower_prefix);

}  // namespace zelvora
