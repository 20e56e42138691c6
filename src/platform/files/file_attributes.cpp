/*
 * Parses and formats the hex text form of the attribute bits, with a "0x" prefix both ways and
 * base-16 charconv conversion.
 */
#include "platform/files/file_attributes.hpp"

#include <charconv>

namespace zelvora {

std::optional<std::uint32_t> parse_dos_attributes(std::string_view text) {
    // Cut at the first NUL; with none, npos keeps the whole text.
    text = text.substr(0, text.find('\0'));
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    std::uint32_t value = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value, 16);
    // Overflow past 32 bits, a sign, or any non-hex tail such as "0x1g" gives nullopt.
    if (error != std::errc{} || end != last) return std::nullopt;
    return value;
}

std::string format_dos_attributes(std::uint32_t attributes) {
    char digits[8];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, attributes, 16);
    (void)error;  // eight hex digits always fit a 32-bit value
    return "0x" + std::string(digits, end);
}

}  // namespace zelvora
