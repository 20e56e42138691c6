#pragma once
// The text of the start-up error box, shown when the window shell cannot be built.

#include <string>
#include <string_view>

namespace zelvora {

inline constexpr std::string_view kStartupErrorUkrainian = "Не вдалося відкрити лаунчер ZELVORA.";
inline constexpr std::string_view kStartupErrorEnglish = "Could not open the ZELVORA launcher.";

// The two lines, an empty line, then the shell's error text.
inline std::string startup_error_text(std::string_view shell_error) {
    std::string text;
    text.append(kStartupErrorUkrainian).append("\n");
    text.append(kStartupErrorEnglish).append("\n\n");
    text.append(shell_error);
    return text;
}

}  // namespace zelvora
