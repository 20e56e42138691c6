#pragma once
// The game client's interface language, read from its settings file: the "language" key of the
// "[client]" section of the first settings file that exists.

#include "common/result/result.hpp"
#include "engine/client_files/settings_files.hpp"
#include "engine/records/check_result.hpp"
#include "platform/files/file_faults.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// The language codes; the position is the ClientLanguage, and the order is also the fallback
// order of the language variants.
inline constexpr std::array<std::string_view, 3> LANGUAGES{"ru", "en", "uk"};

// The settings files that may name the language, tried in this order; only the first that
// exists is read.
inline constexpr std::array<std::string_view, 3> CLIENT_INI_FILES{kClientIniPath, kRootZelvoraClientIniPath,
                                                                  kSystemZelvoraClientIniPath};

// Whether `path` is one of CLIENT_INI_FILES, A to Z folded.
bool names_client_language(std::string_view path);

// Bytes of a settings file read at most; the rest is ignored.
inline constexpr std::size_t MAX_CLIENT_INI_BYTES = 262'144;

// The language of the client in `folder`; 0 when no settings file, no language key or no known
// value is found. Fails with resolve_in_game_folder's refusal when a settings name is blocked by
// a link or a folder, and with the error's description when an existing file cannot be opened or
// read (the next name is not tried then).
Result<ClientLanguage> detect_client_language(const std::filesystem::path& folder, const FileFaults* faults = nullptr);

// The language named in the bytes of a settings file (UTF-16 with its marker, or UTF-8); 0 when
// none is.
ClientLanguage client_language_from_bytes(std::string_view bytes);

// The bytes of a settings file as UTF-8: UTF-16 little- or big-endian after an FF FE or FE FF
// marker (the marker skipped, unpaired surrogates as U+FFFD), otherwise UTF-8 with every
// ill-formed sequence as U+FFFD and every U+FEFF at the very start removed.
std::string decode_settings_text(std::string_view bytes);

// The position in LANGUAGES of the code equal to `text` when the case of A to Z is ignored.
std::optional<ClientLanguage> language_index(std::string_view text);

// `text` without every leading and trailing apostrophe and quotation mark, in any mix.
std::string_view trim_quotes(std::string_view text);

// `text` without the characters of the Unicode White_Space property at both ends. `text` is
// well-formed UTF-8.
std::string_view trim_white_space(std::string_view text);

// Consecutive byte pairs as 16-bit units, each read little- or big-endian; a last odd byte is
// dropped.
std::u16string decode_utf16_units(std::string_view bytes, bool little_endian);

}  // namespace zelvora
