#include "engine/paths/path_rules.hpp"

#include "platform/files/utf8.hpp"
#include "common/text/text_case.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace zelvora {
namespace {

// The ASCII part of the forbidden set as a table: paths are judged byte by byte on the hot
// path of catalogue validation, so no search per character.
constexpr std::array<bool, 0x80> kForbiddenAscii = [] {
    std::array<bool, 0x80> table{};
    for (char32_t c = 0; c < 0x80; ++c) table[c] = FORBIDDEN_PATH_CHARACTERS.contains(c);
    return table;
}();

bool is_device_stem(std::string_view stem) {
    for (std::string_view name : RESERVED_DEVICE_NAMES)
        if (ascii_iequals(stem, name)) return true;
    for (std::string_view prefix : RESERVED_DEVICE_PREFIXES) {
        if (stem.size() <= prefix.size() || !ascii_iequals(stem.substr(0, prefix.size()), prefix)) continue;
        const std::string_view digit = stem.substr(prefix.size());
        if (std::find(RESERVED_DEVICE_DIGITS.begin(), RESERVED_DEVICE_DIGITS.end(), digit) !=
            RESERVED_DEVICE_DIGITS.end())
            return true;
    }
    return false;
}

bool is_valid_component(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    if (is_device_stem(component.substr(0, component.find('.')))) return false;
    // A trailing space or dot is silently dropped by Windows. Continuation bytes of a
    // multi-byte character are never ASCII, so the last byte is the last character here.
    if (component.back() == ' ' || component.back() == '.') return false;
    for (std::size_t at = 0; at < component.size();) {
        const auto byte = static_cast<unsigned char>(component[at]);
        if (byte < 0x80) {
            if (kForbiddenAscii[byte]) return false;
            ++at;
            continue;
        }
        const auto c = decode_utf8(component, at);
        if (!c || FORBIDDEN_PATH_CHARACTERS.contains(*c)) return false;
    }
    return true;
}

}  // namespace

bool is_valid_catalogue_path(std::string_view path) {
    if (path.size() > MAX_CATALOGUE_PATH_BYTES) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (!is_valid_component(component)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool is_protected_path(std::string_view path) {
    if (path.empty()) return false;
    for (std::string_view whole : PROTECTED_PATHS)
        if (ascii_iequals(path, whole)) return true;
    for (std::string_view prefix : PROTECTED_PREFIXES)
        if (starts_with_ascii_ci(path, prefix)) return true;
    for (std::string_view suffix : PROTECTED_SUFFIXES)
        if (ends_with_ascii_ci(path, suffix)) return true;
    return false;
}

}  // namespace zelvora
