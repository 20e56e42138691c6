#include "engine/paths/path_rules.hpp"

#include "common/text/text_case.hpp"
#include "common/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvora {
namespace {

// The ASCII part of the forbidden set as a table: paths are judged byte by byte on the hot
// path of catalogue validation, so no search per character.
constexpr std::array<bool, 0x80> kForbiddenAscii = [] {
    std::array<bool, 0x80> table{};
    for (char32_t c = 0; c < 0x80; ++c) table[c] = FORBIDDEN_PATH_CHARACTERS.contains(c);
    return table;
}();

#if defined(__SSE2__)
// Bytes that end a run of plain ones, sixteen at a time: a forbidden ASCII character, "/" and
// "." (which end a component or its stem), and every byte from 0x80 on. As signed bytes, both
// the C0 controls and the bytes from 0x80 on are below 0x20.
constexpr bool kSpecialCovered = [] {
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool found = c < 0x20 || c == 0x7F ||
                           FORBIDDEN_PATH_CHARACTERS.punctuation.find(static_cast<char>(c)) != std::string_view::npos;
        if (kForbiddenAscii[c] != found) return false;
    }
    return true;
}();
static_assert(kSpecialCovered, "the sixteen-byte test must see every forbidden ASCII character");

// How many bytes from `at` need no look of their own, counted in whole blocks of sixteen; the
// byte loop sees the rest.
std::size_t plain_bytes(std::string_view path, std::size_t at) {
    const std::size_t start = at;
    while (path.size() - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path.data() + at));
        __m128i hits = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                                                              _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')))));
        for (const char c : FORBIDDEN_PATH_CHARACTERS.punctuation) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
        }
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return at - start + static_cast<std::size_t>(std::countr_zero(mask));
        at += 16;
    }
    return at - start;
}
#else
std::size_t plain_bytes(std::string_view, std::size_t) { return 0; }
#endif

// The shortest and longest stems that can name a device, so that nearly every stem is let
// through on its length alone.
constexpr auto kDeviceStemLengths = [] {
    std::size_t shortest = RESERVED_DEVICE_NAMES[0].size();
    std::size_t longest = shortest;
    for (std::string_view name : RESERVED_DEVICE_NAMES) {
        shortest = std::min(shortest, name.size());
        longest = std::max(longest, name.size());
    }
    for (std::string_view prefix : RESERVED_DEVICE_PREFIXES) {
        for (std::string_view digit : kReservedDeviceDigits) {
            shortest = std::min(shortest, prefix.size() + digit.size());
            longest = std::max(longest, prefix.size() + digit.size());
        }
    }
    return std::pair{shortest, longest};
}();

bool is_device_stem(std::string_view stem) {
    if (stem.size() < kDeviceStemLengths.first || stem.size() > kDeviceStemLengths.second) return false;
    for (std::string_view name : RESERVED_DEVICE_NAMES)
        if (ascii_iequals(stem, name)) return true;
    for (std::string_view prefix : RESERVED_DEVICE_PREFIXES) {
        if (stem.size() <= prefix.size() || !ascii_iequals(stem.substr(0, prefix.size()), prefix)) continue;
        const std::string_view digit = stem.substr(prefix.size());
        if (std::find(kReservedDeviceDigits.begin(), kReservedDeviceDigits.end(), digit) != kReservedDeviceDigits.end())
            return true;
    }
    return false;
}

// What a component may be as a whole; its characters are judged as the path is walked.
// `stem_length` is where its first "." stands, or its length.
bool is_valid_component_shape(std::string_view component, std::size_t stem_length) {
    if (component.empty() || component == "." || component == "..") return false;
    if (is_device_stem(component.substr(0, stem_length))) return false;
    // A trailing space or dot is silently dropped by Windows. Continuation bytes of a
    // multi-byte character are never ASCII, so the last byte is the last character here.
    return component.back() != ' ' && component.back() != '.';
}

}  // namespace

// One pass over the bytes: each is judged once, and each component as it ends.
bool is_valid_catalogue_path(std::string_view path) {
    if (path.size() > MAX_CATALOGUE_PATH_BYTES) return false;
    std::size_t start = 0;
    std::size_t first_dot = std::string_view::npos;
    for (std::size_t at = 0;;) {
        at += plain_bytes(path, at);
        if (at == path.size() || path[at] == '/') {
            const std::size_t stem_end = first_dot == std::string_view::npos ? at : first_dot;
            if (!is_valid_component_shape(path.substr(start, at - start), stem_end - start)) return false;
            if (at == path.size()) return true;
            start = ++at;
            first_dot = std::string_view::npos;
            continue;
        }
        const auto byte = static_cast<unsigned char>(path[at]);
        if (byte < 0x80) {
            if (kForbiddenAscii[byte]) return false;
            if (byte == '.' && first_dot == std::string_view::npos) first_dot = at;
            ++at;
            continue;
        }
        const auto c = decode_utf8(path, at);
        if (!c || FORBIDDEN_PATH_CHARACTERS.contains(*c)) return false;
    }
}

// Every catalogue entry passes through here: a length or an end byte rules most lists out
// before any comparison of the whole text.
bool is_protected_path(std::string_view path) {
    if (path.empty()) return false;
    for (std::string_view whole : PROTECTED_PATHS)
        if (path.size() == whole.size() && ascii_iequals(path, whole)) return true;
    for (std::string_view prefix : PROTECTED_PREFIXES)
        if (ascii_lower(path[0]) == ascii_lower(prefix[0]) && starts_with_ascii_ci(path, prefix)) return true;
    for (std::string_view suffix : PROTECTED_SUFFIXES) {
        if (path.size() >= suffix.size() && ascii_lower(path.back()) == ascii_lower(suffix.back()) &&
            ascii_lower(path[path.size() - suffix.size()]) == ascii_lower(suffix[0]) &&
            ends_with_ascii_ci(path, suffix))
            return true;
    }
    return false;
}

}  // namespace zelvora
