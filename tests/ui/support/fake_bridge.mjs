// A stand-in for the native bridge, put into the page before its script runs. It records every
// command and answers by rules that the test sets; a command without a rule waits until the
// test answers it. The real bridge's shapes are kept: invoke() resolves with the JSON answer or
// rejects with the error text as a plain string, listen() resolves once registered with an
// unlisten function, and a listener receives { event, id, payload }.
//
// Rules: { ok: value } answers, { error: "text" } rejects, "manual" waits; a list of rules is
// used one per call, its last rule for every call after. "listen:EVENT" takes { error } or
// { deliver: payload }.

export function installFakeBridge(config) {
  const calls = [];
  const waiting = [];
  const listeners = [];
  const rules = Object.assign(Object.create(null), config.answers);
  let nextListener = 1;

  const ruleFor = (command) => {
    const rule = rules[command];
    if (!Array.isArray(rule)) return rule;
    return rule.length > 1 ? rule.shift() : rule[0];
  };
  const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

  const invoke = (command, args) => new Promise((resolve, reject) => {
    const call = { command: String(command), args: copy(args), settled: false };
    calls.push(call);
    const rule = ruleFor(call.command);
    const settle = (outcome) => {
      call.settled = true;
      call.outcome = outcome;
      if ("error" in outcome) reject(outcome.error);
      else resolve(copy(outcome.ok));
    };
    if (rule && typeof rule === "object") settle(rule);
    else waiting.push({ call, settle });
  });

  const listen = (event, handler) => {
    if (typeof handler !== "function") return Promise.reject("the listener is not a function");
    const listenRule = rules["listen:" + event];
    if (listenRule && typeof listenRule === "object" && "error" in listenRule) return Promise.reject(listenRule.error);
    const id = nextListener++;
    listeners.push({ event: String(event), id, handler });
    // { deliver: payload }: the record of an operation that an earlier page started, handed to the
    // new listener before its registration settles, as the native side does.
    if (listenRule && typeof listenRule === "object" && "deliver" in listenRule) {
      handler({ event: String(event), id, payload: copy(listenRule.deliver), earlierPage: true });
    }
    return Promise.resolve(() => {
      const at = listeners.findIndex((listener) => listener.id === id);
      if (at >= 0) listeners.splice(at, 1);
      return Promise.resolve();
    });
  };

  const take = (command) => {
    const at = waiting.findIndex((entry) => entry.call.command === command);
    if (at < 0) throw new Error(`no ${command} call is waiting`);
    return waiting.splice(at, 1)[0];
  };

  Object.defineProperty(window, "__fakeBridge", {
    value: {
      calls,
      commands: () => calls.map((call) => call.command),
      setRule: (command, rule) => { rules[command] = rule; },
      waiting: (command) => waiting.filter((entry) => entry.call.command === command).length,
      answer: (command, value) => take(command).settle({ ok: value }),
      fail: (command, text) => take(command).settle({ error: text }),
      listeners: (event) => listeners.filter((listener) => listener.event === event).length,
      emit: (event, payload, extra = {}) => {
        for (const listener of [...listeners]) {
          if (listener.event === event) listener.handler({ event, id: listener.id, payload: copy(payload), ...extra });
        }
      },
    },
  });
  Object.defineProperty(window, "__ZELVORA__", { value: Object.freeze({ invoke, listen }) });
}

// For design preview: records window.open instead of opening the site.
export function recordWindowOpen() {
  const opened = [];
  Object.defineProperty(window, "__opened", { value: opened });
  window.open = (...args) => {
    opened.push(args.map(String));
    return null;
  };
}

// For design preview: records every other way out of the page (closing the window, a request or
// a message sent by script) instead of taking it.
export function recordOutgoing() {
  const sent = [];
  Object.defineProperty(window, "__sent", { value: sent });
  const note = (what, args) => sent.push([what, ...Array.from(args, (arg) => String(arg))]);
  window.close = (...args) => { note("close", args); };
  window.postMessage = (...args) => { note("postMessage", args); };
  window.fetch = (...args) => {
    note("fetch", args);
    return Promise.reject(new TypeError("refused by the test"));
  };
  navigator.sendBeacon = (...args) => {
    note("sendBeacon", args);
    return false;
  };
  XMLHttpRequest.prototype.open = function open(...args) { note("XMLHttpRequest", args); };
  XMLHttpRequest.prototype.send = function send() {};
  window.WebSocket = function WebSocket(...args) {
    note("WebSocket", args);
    throw new TypeError("refused by the test");
  };
  window.EventSource = function EventSource(...args) {
    note("EventSource", args);
    throw new TypeError("refused by the test");
  };
}
