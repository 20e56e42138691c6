/*
 * Maps the desktop's most preferred locale name to one of three Windows language identifiers. Only
 * the language part is compared, ignoring ASCII case.
 */
#include "app/webview_gate_linux/ui_language.hpp"

#include <glib.h>

namespace zelvora {
namespace {

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::uint16_t language_id_from_locale_name(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    if (ascii_iequals(language, "uk")) return kLanguageUkrainian;
    if (ascii_iequals(language, "ru")) return kLanguageRussian;
    return kLanguageEnglish;
}

std::uint16_t user_interface_language() {
    const gchar* const* names = g_get_language_names();
    // An empty or missing list also means English.
    if (names == nullptr || names[0] == nullptr) return kLanguageEnglish;
    return language_id_from_locale_name(names[0]);
}

}  // namespace zelvora
