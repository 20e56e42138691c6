#include "shell/bridge/bridge_scripts.hpp"

#include <array>

// The two scripts, embedded from page_bridge.js and isolated_bridge.js at build time.
extern "C" const char zelvora_page_bridge_begin[], zelvora_page_bridge_end[];
extern "C" const char zelvora_isolated_bridge_begin[], zelvora_isolated_bridge_end[];

namespace zelvora {
namespace {

// The message that carries the channel's far end from the page side to the isolated side.
constexpr std::string_view kHandshake = "zelvora-bridge-port";

// Placeholders are spelled "@@NAME@@": no identifier, string or comment of the scripts can
// hold that by accident. Each value is a string literal of one of our own constants.
void fill(std::string& text, std::string_view name, const std::string& value) {
    const std::string placeholder = "@@" + std::string(name) + "@@";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

std::string embedded(const char* begin, const char* end) { return std::string(begin, end); }

// Line terminators to JavaScript, though not to JSON.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

void append_unicode_escape(std::string& out, unsigned code) {
    constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

std::string js_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += '"';
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        switch (c) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '<': append_unicode_escape(out, '<'); continue;
            default: break;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            append_unicode_escape(out, static_cast<unsigned char>(c));
        } else if (c == kLineSeparator[0] && text.substr(at, 3) == kLineSeparator) {
            append_unicode_escape(out, 0x2028);
            at += 2;
        } else if (c == kParagraphSeparator[0] && text.substr(at, 3) == kParagraphSeparator) {
            append_unicode_escape(out, 0x2029);
            at += 2;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string bridge_function_call(std::string_view function, std::initializer_list<std::string_view> texts) {
    std::size_t size = function.size() + 16;
    for (std::string_view text : texts) size += text.size() + text.size() / 8 + 4;
    std::string script;
    script.reserve(size);
    script.append("window[").append(js_string_literal(function)).append("](");
    bool first = true;
    for (std::string_view text : texts) {
        if (!first) script += ", ";
        first = false;
        script += js_string_literal(text);
    }
    script += ");";
    return script;
}

std::string page_bridge_script(std::string_view object_name) {
    std::string script = embedded(zelvora_page_bridge_begin, zelvora_page_bridge_end);
    fill(script, "OBJECT_NAME", js_string_literal(object_name));
    fill(script, "DRAG_ATTRIBUTE", js_string_literal(kDragRegionAttribute));
    fill(script, "HANDSHAKE", js_string_literal(kHandshake));
    return script;
}

std::string isolated_bridge_script() {
    std::string script = embedded(zelvora_isolated_bridge_begin, zelvora_isolated_bridge_end);
    fill(script, "HANDLER_NAME", js_string_literal(kBridgeHandlerName));
    fill(script, "DELIVER_FUNCTION", js_string_literal(kBridgeDeliverFunction));
    fill(script, "ANSWER_FUNCTION", js_string_literal(kBridgeAnswerFunction));
    fill(script, "HANDSHAKE", js_string_literal(kHandshake));
    return script;
}

}  // namespace zelvora
