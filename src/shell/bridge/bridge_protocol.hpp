#pragma once
// The messages between the bridge script in the page and the native side. The page's calls
// arrive as one JSON text each; answers leave as an envelope text that the script unpacks into
// a resolved value or a rejection with the error text.

#include "common/result/result.hpp"
#include "config/app_config/app_config.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zelvora {

struct BridgeMessage {
    enum class Kind { Command, ShellOperation };
    std::uint64_t id = 0;  // the call's number, which its answer carries back
    std::string origin;    // the sending frame's origin, as the isolated bridge script read it
    Kind kind = Kind::Command;
    std::string name;
    nlohmann::json args;  // null when the page sent none
};

// The refusal of a message that is not the bridge script's.
inline constexpr std::string_view kMalformedBridgeMessageText = "malformed bridge message";

// {"id": whole number, "origin": text, "kind": "invoke" | "shell", "name": text, "args": JSON text}
Result<BridgeMessage> parse_bridge_message(std::string_view text);

// {"ok": value}; `json_value` must be one JSON value.
std::string answer_envelope(std::string_view json_value);
// {"error": text}; bytes that are not UTF-8 become U+FFFD.
std::string error_envelope(std::string_view error_text);

// Which events the page listens to, by the ids its bridge gave the listeners. Events nobody
// listens to are not sent to the page at all.
class ListenerRegistry {
public:
    void add(const std::string& event, std::uint64_t id) { listeners_[event].insert(id); }
    void remove(const std::string& event, std::uint64_t id);
    bool has_listener(std::string_view event) const;
    void clear() { listeners_.clear(); }  // a new page has no listeners

private:
    std::map<std::string, std::set<std::uint64_t>, std::less<>> listeners_;
};

// Whether the page in the window `window_label` may run the shell operation `operation`: only
// the three the shell offers (listen, unlisten, start dragging) and only as `permissions` grant
// them. Showing, hiding, closing, moving or re-titling the window, emitting events and every
// other operation is refused.
bool shell_operation_granted(const PagePermissions& permissions, std::string_view operation,
                             std::string_view window_label);

// The arguments of "listen" and "unlisten": {"event": text, "id": unsigned integer}.
struct ListenerArgs {
    std::string event;
    std::uint64_t id = 0;
};
Result<ListenerArgs> parse_listener_args(const nlohmann::json& args);

}  // namespace zelvora
