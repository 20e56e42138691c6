/*
 * Escapes strings, writes floats without an exponent, and builds the short descriptions of a found
 * value used in "invalid type" and "invalid value" errors. describe_found_string joins
 * quoted_prefix to append_json_string. describe_found_number uses quoted_prefix for a long
 * negative whole number and format_json_float for floating point. The two *_text functions only
 * join a found description to an expected one.
 */
#include "common/json/json_text.hpp"

#include <charconv>
#include <cstdlib>
#include <string>

namespace zelvora {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        // Bytes that need no escape stay in the pending run and are copied in one append when an
        // escaped byte or the end is reached. For a"b, the run "a" is appended, then \", and the
        // run restarts at b.
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(run, p);
        run = p + 1;
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0xF]);
        }
    }
    out.append(run, end);
    out.push_back('"');
}

std::string format_json_float(double value) {
    // The shortest round-trip digits come from the scientific form ("d.ddde+XX"); they are then
    // laid out positionally, padding with zeros, so large and tiny values never use an exponent.
    char scientific[64];
    const auto written =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    const std::string_view form(scientific, static_cast<std::size_t>(written.ptr - scientific));
    // to_chars writes these forms for infinities and NaN; they have no 'e' to split on, so they
    // are returned as they are.
    if (form == "inf" || form == "-inf" || form == "nan" || form == "-nan") return std::string(form);

    std::string result;
    std::size_t at = 0;
    if (form[0] == '-') {
        result.push_back('-');
        at = 1;
    }
    const std::size_t e_at = form.find('e');
    std::string digits;
    for (std::size_t i = at; i < e_at; ++i) {
        if (form[i] != '.') digits.push_back(form[i]);
    }
    // The text after 'e' carries its sign, such as "+03" or "-03", which strtol reads as 3 or -3.
    const long exponent = std::strtol(std::string(form.substr(e_at + 1)).c_str(), nullptr, 10);
    const long count = static_cast<long>(digits.size());

    // The scientific form has count - 1 digits after the point, so an exponent at least that large
    // gives a whole number. 1e3 is digits "1" with exponent 3, giving "1" plus three zeros plus
    // ".0".
    if (exponent >= count - 1) {
        result += digits;
        result.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
        result += ".0";
    } else if (exponent >= 0) {
        result.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        result.push_back('.');
        result.append(digits, static_cast<std::size_t>(exponent + 1));
    } else {
        result += "0.";
        result.append(static_cast<std::size_t>(-exponent - 1), '0');
        result += digits;
    }
    return result;
}

std::string_view quoted_prefix(std::string_view text, bool& cut) {
    // Only a text longer than kMaxQuotedBytes is cut, so text[length] in the loop below is always
    // in range.
    cut = text.size() > kMaxQuotedBytes;
    if (!cut) return text;
    std::size_t length = kMaxQuotedBytes;
    // Back off over continuation bytes so the prefix ends before a whole character.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return text.substr(0, length);
}

std::string describe_found_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string describe_found_number(const JsonNumber& number) {
    switch (number.kind) {
        case JsonNumber::Kind::unsigned_integer: return "integer `" + std::to_string(number.unsigned_value) + "`";
        case JsonNumber::Kind::negative_integer: {
            // An empty negative_text means the value fit i64 and negative_value holds it.
            // Otherwise the written text is quoted, cut like a string but with the mark inside the
            // accents.
            if (number.negative_text.empty()) return "integer `" + std::to_string(number.negative_value) + "`";
            bool cut = false;
            std::string text = "integer `";
            text += quoted_prefix(number.negative_text, cut);
            if (cut) text += kCutMark;
            text.push_back('`');
            return text;
        }
        case JsonNumber::Kind::floating_point: break;
    }
    return "floating point `" + format_json_float(number.floating_value) + "`";
}

std::string describe_found_string(std::string_view decoded) {
    bool cut = false;
    const std::string_view prefix = quoted_prefix(decoded, cut);
    std::string text = "string ";
    // The prefix is escaped as a JSON string, so a control character in the found value shows as
    // an escape in the message. The cut mark comes after the closing quote.
    append_json_string(text, prefix);
    if (cut) text += kCutMark;
    return text;
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
    return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
    return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

}  // namespace zelvora
