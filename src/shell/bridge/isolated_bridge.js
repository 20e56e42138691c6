// The isolated-world side of the bridge: forwards the page's calls to the native handler,
// stamped with this frame's real origin, and delivers events back through the private channel.
// The launcher replaces each placeholder (a name between two pairs of at-signs) with a JSON
// string literal when it injects this script.
(() => {
  "use strict";
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers ? handlers[@@HANDLER_NAME@@] : undefined;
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
    if (port !== null || event.source !== window || event.data !== @@HANDSHAKE@@ || event.ports.length !== 1) return;
    event.stopImmediatePropagation();
    port = event.ports[0];
    port.onmessage = ({ data }) => forward(data);
  }, true);
  Object.defineProperty(window, @@DELIVER_FUNCTION@@, {
    value: (event, payload) => {
      if (port !== null) port.postMessage({ event: String(event), payload: String(payload) });
    },
  });
})();
