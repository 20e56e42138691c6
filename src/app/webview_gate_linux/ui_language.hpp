#pragma once
// The user's interface language as a Windows language identifier, from the locale names the
// desktop prefers (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, in GLib's order).

#include <cstdint>
#include <string_view>

namespace zelvora {

inline constexpr std::uint16_t kLanguageUkrainian = 0x0422;
inline constexpr std::uint16_t kLanguageRussian = 0x0419;
inline constexpr std::uint16_t kLanguageEnglish = 0x0409;

// From the most preferred locale name ("uk_UA.UTF-8", "ru", "C"): Ukrainian, Russian, or
// English for any other language.
std::uint16_t language_id_from_locale_name(std::string_view name);

// The same for the first of g_get_language_names().
std::uint16_t user_interface_language();

}  // namespace zelvora
