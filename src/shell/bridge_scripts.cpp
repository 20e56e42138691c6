/*
 * Builds the two scripts that join a page to the native side. The page script gives the top frame
 * a frozen object whose invoke and listen calls travel as numbered messages over a MessageChannel.
 * The isolated script receives the channel's far end through a window message carrying the
 * handshake text, forwards each call with the page's origin to the WebKit message handler, and
 * posts the answer or failure back under the same id. Native code pushes events through the
 * deliver function the isolated script defines.
 */
#include "shell/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

namespace zelvora {
namespace {

// The message that carries the channel's far end from the page side to the isolated side.
constexpr std::string_view kHandshake = "zelvora-bridge-port";

// The JSON dump yields a quoted, escaped string literal that JavaScript reads the same way, so a
// name containing a quote or backslash cannot break out of the script text.
std::string js_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

void replace_all(std::string& text, std::string_view name, const std::string& value) {
    // Searching resumes after the inserted value, so a value that itself contains the placeholder
    // is not replaced again and the loop always ends.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
}

// Installs once, in the top frame only. Each call gets a fresh id whose resolve and reject wait in
// `calls`. An answer is a JSON envelope: it resolves from `ok`, rejects with `error`, and rejects
// when it has neither. A message carrying an event string goes instead to every local listener of
// that name, and a throwing handler is rethrown from a timer so the others still run. listen
// registers locally before asking the shell, and removes the entry if the shell refuses.
constexpr std::string_view kPageScript = R"JS((() => {
  "use strict";
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, OBJECT_NAME)) return;
  const channel = new MessageChannel();
  const port = channel.port1;
  const calls = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;
  const reasonText = (reason) => {
    if (typeof reason === "string") return reason;
    if (reason && typeof reason.message === "string") return reason.message;
    return String(reason);
  };
  const send = (kind, name, args) => new Promise((resolve, reject) => {
    let encoded;
    try {
      encoded = args === undefined ? "null" : JSON.stringify(args);
    } catch (error) {
      reject(reasonText(error));
      return;
    }
    if (typeof encoded !== "string") encoded = "null";
    const id = nextCall++;
    calls.set(id, { resolve, reject });
    port.postMessage({ id, kind, name: String(name), args: encoded });
  });
  const deliver = (event, payloadText) => {
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      return;
    }
    for (const [id, listener] of listeners) {
      if (listener.event !== event) continue;
      try {
        listener.handler({ event, id, payload });
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  };
  port.onmessage = ({ data }) => {
    if (data === null || typeof data !== "object") return;
    if (typeof data.event === "string") {
      deliver(data.event, data.payload);
      return;
    }
    const call = calls.get(data.id);
    if (call === undefined) return;
    calls.delete(data.id);
    if (typeof data.failure === "string") {
      call.reject(data.failure);
      return;
    }
    let envelope;
    try {
      envelope = JSON.parse(data.answer);
    } catch (error) {
      call.reject(reasonText(error));
      return;
    }
    if (envelope !== null && typeof envelope === "object" && typeof envelope.error === "string") {
      call.reject(envelope.error);
    } else if (envelope !== null && typeof envelope === "object" && "ok" in envelope) {
      call.resolve(envelope.ok);
    } else {
      call.reject("no answer from the launcher");
    }
  };
  const unlisten = (event, id) => {
    if (!listeners.delete(id)) return Promise.resolve();
    return send("shell", "unlisten", { event, id }).then(() => undefined);
  };
  const invoke = (command, args) => send("invoke", command, args);
  const listen = (event, handler) => {
    if (typeof handler !== "function") return Promise.reject("the listener is not a function");
    const name = String(event);
    const id = nextListener++;
    listeners.set(id, { event: name, handler });
    return send("shell", "listen", { event: name, id }).then(
      () => () => unlisten(name, id),
      (reason) => {
        listeners.delete(id);
        throw reason;
      });
  };
  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || !event.isTrusted) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute(DRAG_ATTRIBUTE)) return;
    event.preventDefault();
    send("shell", "start_dragging", null).catch(() => {});
  }, true);
  Object.defineProperty(window, OBJECT_NAME, {
    value: Object.freeze({ invoke, listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  window.postMessage(HANDSHAKE, "/", [channel.port2]);
})();
)JS";

// Acts only in the top frame and only when the WebKit handler exists. The first same-window
// message equal to the handshake with exactly one port is taken, and the capture-phase
// stopImmediatePropagation hides it from other listeners. Any later one is ignored because `port`
// is already set. Events delivered before that port exists are dropped.
constexpr std::string_view kIsolatedScript = R"JS((() => {
  "use strict";
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers ? handlers[HANDLER_NAME] : undefined;
  if (!native) return;
  let port = null;
  const forward = (call) => {
    if (call === null || typeof call !== "object") return;
    const id = call.id;
    const message = JSON.stringify({
      origin: location.origin,
      kind: String(call.kind),
      name: String(call.name),
      args: String(call.args),
    });
    native.postMessage(message).then(
      (answer) => port.postMessage({ id, answer: typeof answer === "string" ? answer : "" }),
      (error) => port.postMessage({ id, failure: String(error && error.message ? error.message : error) }));
  };
  window.addEventListener("message", (event) => {
    if (port !== null || event.source !== window || event.data !== HANDSHAKE || event.ports.length !== 1) return;
    event.stopImmediatePropagation();
    port = event.ports[0];
    port.onmessage = ({ data }) => forward(data);
  }, true);
  Object.defineProperty(window, DELIVER_FUNCTION, {
    value: (event, payload) => {
      if (port !== null) port.postMessage({ event: String(event), payload: String(payload) });
    },
  });
})();
)JS";

}  // namespace

// Both scripts receive the same handshake text, which is what lets the two sides find each other.
std::string page_bridge_script(std::string_view object_name) {
    std::string script(kPageScript);
    replace_all(script, "OBJECT_NAME", js_string(object_name));
    replace_all(script, "DRAG_ATTRIBUTE", js_string(kDragRegionAttribute));
    replace_all(script, "HANDSHAKE", js_string(kHandshake));
    return script;
}

std::string isolated_bridge_script() {
    std::string script(kIsolatedScript);
    replace_all(script, "HANDLER_NAME", js_string(kBridgeHandlerName));
    replace_all(script, "DELIVER_FUNCTION", js_string(kBridgeDeliverFunction));
    replace_all(script, "HANDSHAKE", js_string(kHandshake));
    return script;
}

}  // namespace zelvora
