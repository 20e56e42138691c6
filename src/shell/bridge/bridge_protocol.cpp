/*
 * Turns the bridge script's JSON text into a checked BridgeMessage, wraps answers and errors in
 * the envelopes the page unpacks, keeps the per-event listener ids, and checks shell operations
 * and listener arguments. Every refusal returns a failed Result and throws nothing, because JSON
 * is parsed with exceptions off and every member's type is checked before it is read.
 */
#include "shell/bridge/bridge_protocol.hpp"

namespace zelvora {
namespace {

using Json = nlohmann::json;

// Returns a pointer into `object`, or null if the key is absent, so each caller tests both
// presence and type before reading.
const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
    // With exceptions off, bad text yields a discarded value rather than a throw.
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return fail(std::string(kMalformedBridgeMessageText));

    const Json* id = member(message, "id");
    const Json* origin = member(message, "origin");
    const Json* kind = member(message, "kind");
    const Json* name = member(message, "name");
    const Json* args = member(message, "args");
    // An id of -1 or 1.5 is refused, since only unsigned integers count.
    if (id == nullptr || !id->is_number_unsigned() || origin == nullptr || !origin->is_string() || kind == nullptr ||
        !kind->is_string() || name == nullptr || !name->is_string() || args == nullptr || !args->is_string()) {
        return fail(std::string(kMalformedBridgeMessageText));
    }

    BridgeMessage parsed;
    parsed.id = id->get<std::uint64_t>();
    parsed.origin = origin->get<std::string>();
    parsed.name = name->get<std::string>();
    const auto& kind_text = kind->get_ref<const std::string&>();
    if (kind_text == "invoke") {
        parsed.kind = BridgeMessage::Kind::Command;
    } else if (kind_text == "shell") {
        parsed.kind = BridgeMessage::Kind::ShellOperation;
    } else {
        return fail(std::string(kMalformedBridgeMessageText));
    }
    // The arguments travel as a second JSON text inside the message, so they are parsed again
    // here, and their failure gets its own error text.
    parsed.args = Json::parse(args->get_ref<const std::string&>(), nullptr, false);
    if (parsed.args.is_discarded()) return fail("malformed command arguments");
    return parsed;
}

std::string answer_envelope(std::string_view json_value) {
    std::string envelope;
    // The 7 reserved bytes are the six of {"ok": plus the closing brace.
    envelope.reserve(json_value.size() + 7);
    envelope.append("{\"ok\":").append(json_value).append("}");
    return envelope;
}

std::string error_envelope(std::string_view error_text) {
    Json envelope = {{"error", std::string(error_text)}};
    // With replace, the dump turns non-UTF-8 bytes into U+FFFD instead of throwing.
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ListenerRegistry::remove(const std::string& event, std::uint64_t id) {
    auto it = listeners_.find(event);
    if (it == listeners_.end()) return;
    it->second.erase(id);
    // Dropping an event's empty set keeps has_listener true only while some id remains.
    if (it->second.empty()) listeners_.erase(it);
}

bool ListenerRegistry::has_listener(std::string_view event) const { return listeners_.find(event) != listeners_.end(); }

bool shell_operation_granted(const PagePermissions& permissions, std::string_view operation,
                             std::string_view window_label) {
    const bool offered =
        operation == kListenOperation || operation == kUnlistenOperation || operation == kStartDraggingOperation;
    // Called only for the page of our own origin, which is the shell's local content.
    return offered && page_may_call(permissions, operation, window_label, true);
}

Result<ListenerArgs> parse_listener_args(const Json& args) {
    if (!args.is_object()) return fail("listener arguments must be an object");
    const Json* event = member(args, "event");
    const Json* id = member(args, "id");
    // -3 is refused here: it is an integer, not unsigned, and its int64 value is below zero.
    const bool whole_id =
        id != nullptr && id->is_number_integer() && (id->is_number_unsigned() || id->get<std::int64_t>() >= 0);
    if (event == nullptr || !event->is_string() || !whole_id) {
        return fail("listener arguments need an event name and an id");
    }
    return ListenerArgs{event->get<std::string>(), id->get<std::uint64_t>()};
}

}  // namespace zelvora
