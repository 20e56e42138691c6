// The isolated-world side of the bridge: forwards the page's calls to the native handler,
// stamped with this frame's real origin, and delivers answers and events back through the
// private channel.
// The launcher replaces each placeholder (a name between two pairs of at-signs) with a JSON
// string literal when it injects this script.
(() => {
  "use strict";
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const native = handlers ? handlers[@@HANDLER_NAME@@] : undefined;
  if (!native) return;
  let port = null;
  // The page side's call ids by the numbers this script gave the native side, which answers with
  // those numbers through the answer function below. A message's own reply only acknowledges it,
  // or carries the failure of a message the native side could not take.
  const calls = new Map();
  let nextCall = 1;
  const settle = (number, outcome) => {
    if (!calls.has(number)) return;
    const id = calls.get(number);
    calls.delete(number);
    port.postMessage({ id, ...outcome });
  };
  const forward = (call) => {
    if (call === null || typeof call !== "object") return;
    const number = nextCall++;
    calls.set(number, call.id);
    const message = JSON.stringify({
      id: number,
      origin: location.origin,
      kind: String(call.kind),
      name: String(call.name),
      args: String(call.args),
    });
    native.postMessage(message).then(
      () => {},
      (error) => settle(number, { failure: String(error && error.message ? error.message : error) }));
  };
  window.addEventListener("message", (event) => {
    if (port !== null || event.source !== window || event.data !== @@HANDSHAKE@@ || event.ports.length !== 1) return;
    event.stopImmediatePropagation();
    port = event.ports[0];
    port.onmessage = ({ data }) => forward(data);
  }, true);
  Object.defineProperty(window, @@ANSWER_FUNCTION@@, {
    value: (number, answer) => settle(Number(number), { answer: String(answer) }),
  });
  Object.defineProperty(window, @@DELIVER_FUNCTION@@, {
    value: (event, payload, earlier) => {
      if (port !== null) port.postMessage({ event: String(event), payload: String(payload), earlier: earlier === "1" });
    },
  });
})();
