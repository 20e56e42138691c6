#pragma once
// Which relative paths the engine may write under the game folder, and which of them it
// never manages. Both tests look only at the text ("/" is the only separator).

#include "engine/paths/known_paths.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace zelvora {

// Longest valid path, in bytes of its UTF-8 form.
inline constexpr std::size_t MAX_CATALOGUE_PATH_BYTES = 720;

// File-name stems that name a device on Windows, compared without regard to letter case.
inline constexpr std::array<std::string_view, 4> RESERVED_DEVICE_NAMES{"CON", "PRN", "AUX", "NUL"};
// Stems that name a device when followed by exactly one of kReservedDeviceDigits.
inline constexpr std::array<std::string_view, 2> RESERVED_DEVICE_PREFIXES{"COM", "LPT"};
// "1" to "9" and the superscripts ¹ ² ³ (UTF-8); "0" is not a device digit.
inline constexpr std::array<std::string_view, 12> kReservedDeviceDigits{"1", "2", "3", "4",      "5",      "6",
                                                                        "7", "8", "9", "\u00B9", "\u00B2", "\u00B3"};

// Code points that no path component may contain: eight punctuation marks and two
// control ranges (C0 with U+0000, DEL with the C1 controls).
struct ForbiddenCharacters {
    std::string_view punctuation;
    std::array<std::pair<char32_t, char32_t>, 2> ranges;

    constexpr bool contains(char32_t c) const {
        for (const auto& [first, last] : ranges)
            if (c >= first && c <= last) return true;
        return c < 0x80 && punctuation.find(static_cast<char>(c)) != std::string_view::npos;
    }
};
inline constexpr ForbiddenCharacters FORBIDDEN_PATH_CHARACTERS{"\"*:<>?\\|", {{{0x00, 0x1F}, {0x7F, 0x9F}}}};

// Whole paths that are protected, compared without regard to ASCII letter case.
inline constexpr std::array<std::string_view, 7> PROTECTED_PATHS{
    kRootZelvoraAccountsIniPath, kAccountsIniPath, kSystemZelvoraAccountsIniPath, kJournalName, kVerifiedCacheName,
    "zelvora-updater.exe",       "launcher.exe"};
// A path that begins with one of these (ASCII letter case ignored) is protected.
inline constexpr std::array<std::string_view, 2> PROTECTED_PREFIXES{"screenshot/", "screenshots/"};
// A path that ends with one of these (ASCII letter case ignored) is protected.
inline constexpr std::array<std::string_view, 5> PROTECTED_SUFFIXES{".log", ".lock", ".tmp", ".dmp", ".bak"};

// True for a relative path that stays inside the game folder and that Windows stores under
// exactly this name: at most MAX_CATALOGUE_PATH_BYTES bytes, no empty, "." or ".."
// component, no device stem, no forbidden character, no component ending in space or ".".
// Text that is not well-formed UTF-8 is never valid.
bool is_valid_catalogue_path(std::string_view path);

// True for a path the engine never manages: the account settings, its own journal and cache,
// the launcher executables, screenshots, and log, lock, temporary, dump and backup files.
bool is_protected_path(std::string_view path);

}  // namespace zelvora
