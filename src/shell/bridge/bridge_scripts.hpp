#pragma once
// The two user scripts that give the page its bridge, injected at document start into the top
// frame of our own origin only.
//
// The native message handler lives in an isolated script world, which the page's scripts and
// any other frame cannot reach. A small script in that world forwards calls from the page and
// stamps each with its frame's real origin; the page-side script defines the global object.
// The two talk through a private MessageChannel whose far end the page-side script hands over
// once, before any page script runs.

#include <initializer_list>
#include <string>
#include <string_view>

namespace zelvora {

// The names both sides agree on.
inline constexpr std::string_view kBridgeWorldName = "zelvora-bridge";
inline constexpr std::string_view kBridgeHandlerName = "zelvora";
// The isolated-world functions through which the native side delivers an event, and the answer
// to a call: both go the same way, so they reach the page in the order they were sent.
inline constexpr std::string_view kBridgeDeliverFunction = "__zelvoraDeliver";
inline constexpr std::string_view kBridgeAnswerFunction = "__zelvoraAnswer";
// A press on an element that carries this attribute itself (not on its children) moves the
// window.
inline constexpr std::string_view kDragRegionAttribute = "data-zelvora-drag-region";

// The page-side script: defines window[object_name] = { invoke(command, args), listen(event,
// handler) }. invoke's promise resolves with the JSON answer or rejects with the error text as a
// plain string; listen's promise resolves, once the listener is registered, with a function that
// removes it. A handler receives { event, id, payload }, and earlierPage: true besides for an
// event of an operation that an earlier page of the window started.
std::string page_bridge_script(std::string_view object_name);

// The isolated-world script that forwards the page's calls to the native handler.
std::string isolated_bridge_script();

// `text` as a JavaScript string literal that nothing in it can end early: quotes, backslashes,
// control characters, U+2028, U+2029 and "<" (so "</script>" or "<!--" never appear) are
// escaped; all else is kept as it is. `text` is UTF-8: bytes that are not pass through
// unchanged, and since none of them is ASCII none can end the literal either.
std::string js_string_literal(std::string_view text);

// The script `window["function"]("text", ...);` with each text as a literal above. The native
// side answers and sends events this way, with the texts in the script's own source: WebKitGTK
// keeps nothing of a script it has run, while it keeps the values passed beside one for good.
std::string bridge_function_call(std::string_view function, std::initializer_list<std::string_view> texts);

}  // namespace zelvora
