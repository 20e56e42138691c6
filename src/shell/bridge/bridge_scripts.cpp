#include "shell/bridge/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

// The two scripts, embedded from page_bridge.js and isolated_bridge.js at build time.
extern "C" const char zelvora_page_bridge_begin[], zelvora_page_bridge_end[];
extern "C" const char zelvora_isolated_bridge_begin[], zelvora_isolated_bridge_end[];

namespace zelvora {
namespace {

// The message that carries the channel's far end from the page side to the isolated side.
constexpr std::string_view kHandshake = "zelvora-bridge-port";

std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// Placeholders are spelled "@@NAME@@": no identifier, string or comment of the scripts can
// hold that by accident. Each value is a JSON string literal of one of our own constants.
void fill(std::string& text, std::string_view name, const std::string& value) {
    const std::string placeholder = "@@" + std::string(name) + "@@";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

std::string embedded(const char* begin, const char* end) { return std::string(begin, end); }

}  // namespace

std::string page_bridge_script(std::string_view object_name) {
    std::string script = embedded(zelvora_page_bridge_begin, zelvora_page_bridge_end);
    fill(script, "OBJECT_NAME", js_string(object_name));
    fill(script, "DRAG_ATTRIBUTE", js_string(kDragRegionAttribute));
    fill(script, "HANDSHAKE", js_string(kHandshake));
    return script;
}

std::string isolated_bridge_script() {
    std::string script = embedded(zelvora_isolated_bridge_begin, zelvora_isolated_bridge_end);
    fill(script, "HANDLER_NAME", js_string(kBridgeHandlerName));
    fill(script, "DELIVER_FUNCTION", js_string(kBridgeDeliverFunction));
    fill(script, "ANSWER_FUNCTION", js_string(kBridgeAnswerFunction));
    fill(script, "HANDSHAKE", js_string(kHandshake));
    return script;
}

}  // namespace zelvora
