// The page side of the bridge: defines the global bridge object before any page script runs.
// The launcher replaces each placeholder (a name between two pairs of at-signs) with a JSON
// string literal when it injects this script.
(() => {
  "use strict";
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, @@OBJECT_NAME@@)) return;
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
  // An event of a check or an update that an earlier page of this window started says so.
  const deliver = (event, payloadText, earlier) => {
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (error) {
      return;
    }
    for (const [id, listener] of listeners) {
      if (listener.event !== event) continue;
      try {
        listener.handler(earlier ? { event, id, payload, earlierPage: true } : { event, id, payload });
      } catch (error) {
        setTimeout(() => { throw error; });
      }
    }
  };
  port.onmessage = ({ data }) => {
    if (data === null || typeof data !== "object") return;
    if (typeof data.event === "string") {
      deliver(data.event, data.payload, data.earlier === true);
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
    if (!(target instanceof Element) || !target.hasAttribute(@@DRAG_ATTRIBUTE@@)) return;
    event.preventDefault();
    send("shell", "start_dragging", null).catch(() => {});
  }, true);
  Object.defineProperty(window, @@OBJECT_NAME@@, {
    value: Object.freeze({ invoke, listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  window.postMessage(@@HANDSHAKE@@, "/", [channel.port2]);
})();
