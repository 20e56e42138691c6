/*
 * Finds the client's language in the first client settings file that exists among
 * CLIENT_INI_FILES. The file is read up to MAX_CLIENT_INI_BYTES and decoded as UTF-16 when it
 * starts with a byte order mark, else as lossy UTF-8. The text is then scanned line by line for a
 * "language" key inside the "[client]" section, trimming with ICU's notion of white space. No
 * file, no key, or a value naming no known language all answer 0.
 */
#include "engine/client_files/client_language.hpp"

#include "common/text/text_case.hpp"
#include "common/text/utf8.hpp"
#include "engine/game_folder/game_path.hpp"
#include "platform/files/file_access.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zelvora {

namespace {

// Lossy decoding can triple the size (each byte or UTF-16 unit yields at most three UTF-8 bytes),
// and trim_white_space casts lengths to int32 for ICU.
static_assert(MAX_CLIENT_INI_BYTES <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 3),
              "decoded text must stay within ICU's 32-bit offsets");

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    std::string out;
    out.reserve(units.size() * 3);
    for (std::size_t index = 0; index < units.size(); ++index) {
        const char16_t unit = units[index];
        // A high surrogate joined with the next low one gives one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (is_high_surrogate(unit) && index + 1 < units.size() && is_low_surrogate(units[index + 1])) {
            const char16_t low = units[++index];
            append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            out += kReplacementCharacterUtf8;
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

// U8_NEXT and U8_PREV yield a negative value for ill-formed bytes; treating it as non-space stops
// trimming there.
bool is_white_space_code_point(UChar32 code_point) { return code_point >= 0 && u_isUWhiteSpace(code_point); }

// What a line inside the "[client]" section says about the language: nothing (no "=", or
// another key), or the answer of the whole detection.
std::optional<ClientLanguage> language_of_client_line(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    if (!ascii_iequals(trim_white_space(line.substr(0, equals)), "language")) return std::nullopt;
    std::string_view value = line.substr(equals + 1);
    // The value is cut at the first ';' or '#', so `language = "X" # note` leaves ` "X" ` before
    // trimming.
    value = value.substr(0, value.find_first_of(";#"));
    // A key with an unknown value still ends detection with 0; a later key is never tried.
    return language_index(trim_quotes(trim_white_space(value))).value_or(0);
}

ClientLanguage client_language_from_text(std::string_view text) {
    bool in_client_section = false;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a line followed by '\n' loses a trailing '\r'; a final unterminated line keeps it
        // until trimming.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim_white_space(line);

        if (line.starts_with('[')) {
            // Any header switches the section, and the whole trimmed line must equal "[client]",
            // so "[client] ; note" leaves the section off.
            in_client_section = ascii_iequals(line, "[client]");
        } else if (in_client_section) {
            // The first language key decides; a later one never counts.
            if (auto found = language_of_client_line(line)) return *found;
        }
        // The last line has been scanned without a language key.
        if (end == std::string_view::npos) return 0;
        text.remove_prefix(end + 1);
    }
}

// Up to MAX_CLIENT_INI_BYTES from the start of the file.
Result<std::string> read_settings_head(int fd) {
    // The buffer is sized to the limit; short reads are looped over until it is full or end of
    // file, and bytes past the limit are never read.
    std::string bytes(MAX_CLIENT_INI_BYTES, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = read_some(fd, std::span<char>(bytes.data() + filled, bytes.size() - filled));
        if (!got) return fail(got.error().description());
        if (*got == 0) break;
        filled += *got;
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

std::u16string decode_utf16_units(std::string_view bytes, bool little_endian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // An odd trailing byte is dropped.
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        const auto first = static_cast<unsigned char>(bytes[index]);
        const auto second = static_cast<unsigned char>(bytes[index + 1]);
        units.push_back(little_endian ? static_cast<char16_t>(first | (second << 8))
                                      : static_cast<char16_t>((first << 8) | second));
    }
    return units;
}

std::string decode_settings_text(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // FF FE marks little-endian units; FE FF big-endian.
        const bool little_endian = bytes[0] == '\xFF';
        // A further U+FEFF after the marker is text.
        return utf16_to_utf8_lossy(decode_utf16_units(bytes.substr(2), little_endian));
    }
    std::string text = utf8_lossy(bytes);
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";  // U+FEFF
    std::size_t marks = 0;
    while (std::string_view(text).substr(marks).starts_with(byte_order_mark)) marks += byte_order_mark.size();
    text.erase(0, marks);
    return text;
}

std::string_view trim_white_space(std::string_view text) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 code_point;
        U8_NEXT(data, next, length, code_point);
        if (!is_white_space_code_point(code_point)) break;
        start = next;
    }
    std::int32_t end = length;
    while (end > start) {
        std::int32_t previous = end;
        UChar32 code_point;
        // Passing start as the lower bound keeps the backward scan from reaching the already
        // trimmed front.
        U8_PREV(data, start, previous, code_point);
        if (!is_white_space_code_point(code_point)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string_view trim_quotes(std::string_view text) {
    constexpr std::string_view quotes = "'\"";
    const std::size_t first = text.find_first_not_of(quotes);
    // A text made only of quotes trims to an empty view.
    if (first == std::string_view::npos) return text.substr(text.size());
    // Runs of either quote character are stripped from both ends, not matched in pairs: `'"x'`
    // gives `x`.
    return text.substr(first, text.find_last_not_of(quotes) - first + 1);
}

std::optional<ClientLanguage> language_index(std::string_view text) {
    for (std::size_t index = 0; index < LANGUAGES.size(); ++index) {
        // Matched ignoring ASCII case; the position in LANGUAGES is the ClientLanguage value.
        if (ascii_iequals(text, LANGUAGES[index])) return static_cast<ClientLanguage>(index);
    }
    return std::nullopt;
}

ClientLanguage client_language_from_bytes(std::string_view bytes) {
    return client_language_from_text(decode_settings_text(bytes));
}

bool names_client_language(std::string_view path) {
    return std::any_of(CLIENT_INI_FILES.begin(), CLIENT_INI_FILES.end(),
                       [&](std::string_view name) { return ascii_iequals(path, name); });
}

Result<ClientLanguage> detect_client_language(const std::filesystem::path& folder, const FileFaults* faults) {
    // The order of CLIENT_INI_FILES is the priority: the first file that opens decides, even if it
    // has no language key.
    for (std::string_view name : CLIENT_INI_FILES) {
        auto path = resolve_in_game_folder(folder, name, faults);
        if (!path) return fail(std::move(path).error());
        auto file = open_for_reading(path->location());
        if (!file) {
            // Only NotFound moves on to the next name; any other open error fails the detection.
            if (file.error().kind() == IoErrorKind::NotFound) continue;
            return fail(file.error().description());
        }
        auto bytes = read_settings_head(file->get());
        if (!bytes) return fail(std::move(bytes).error());
        return client_language_from_bytes(*bytes);
    }
    // None of the files exists.
    return 0;
}

}  // namespace zelvora
