#include "shell/bridge/bridge_scripts.hpp"

#include "common/json/json_text.hpp"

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

}  // namespace

std::string js_string_literal(std::string_view text) {
    std::string json;
    json.reserve(text.size() + 2);
    append_json_string(json, text);
    // A JSON string's own escapes never hold these bytes: each comes from the text, and only
    // JavaScript (or the markup around a script) reads it as an end.
    std::string out;
    out.reserve(json.size() + json.size() / 8);
    const std::string_view literal = json;
    for (std::size_t at = 0; at < literal.size(); ++at) {
        const std::string_view rest = literal.substr(at);
        if (rest.front() == '<') {
            out += "\\u003c";
        } else if (rest.starts_with(kLineSeparator)) {
            out += "\\u2028";
            at += kLineSeparator.size() - 1;
        } else if (rest.starts_with(kParagraphSeparator)) {
            out += "\\u2029";
            at += kParagraphSeparator.size() - 1;
        } else {
            out += rest.front();
        }
    }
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
