// Exercises the window shell from inside the page and reports what it saw through the test
// command "e2e_report". Loaded as a classic script in <head>, so the policy listener is in place
// before the inline script below it is refused.
"use strict";

const report = { violations: [] };
document.addEventListener("securitypolicyviolation", (event) => {
  report.violations.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
});

const settled = (image) => new Promise((resolve) => {
  if (image.complete) {
    resolve(image.naturalWidth > 0 ? "load" : "error");
    return;
  }
  image.addEventListener("load", () => resolve("load"), { once: true });
  image.addEventListener("error", () => resolve("error"), { once: true });
});

const rejection = async (promise) => {
  try {
    await promise;
    return { resolved: true };
  } catch (reason) {
    return { type: typeof reason, isError: reason instanceof Error, text: String(reason) };
  }
};

// The built-in background video, read by the media player in ranges from the page server. A
// busy machine may be slow to decode it: the wait only ends a video that never plays.
const playVideo = () => new Promise((resolve) => {
  const video = document.getElementById("video");
  const finish = (state) => resolve({ state, readyState: video.readyState, time: video.currentTime });
  const timer = setTimeout(() => finish("timeout"), 90000);
  video.addEventListener("timeupdate", () => {
    if (video.currentTime > 0.2) {
      clearTimeout(timer);
      finish("playing");
    }
  });
  video.addEventListener("error", () => {
    clearTimeout(timer);
    finish("error");
  }, { once: true });
  video.play().catch(() => {});
});

async function run() {
  const video = playVideo();
  const bridge = window.__ZELVORA__;
  report.bridge = typeof bridge === "object" && typeof bridge.invoke === "function" &&
    typeof bridge.listen === "function";
  report.inlineRan = window.inlineRan === true;
  report.foreign = await settled(document.getElementById("foreign"));
  const data = document.getElementById("data");
  report.data = await settled(data);
  report.dataWidth = data.naturalWidth;
  report.visibility = document.visibilityState;
  report.viewport = [window.innerWidth, window.innerHeight];

  const runs = Number(localStorage.getItem("e2e-runs") || "0") + 1;
  localStorage.setItem("e2e-runs", String(runs));
  report.runs = runs;

  // Another origin served by the same server (it would answer 403 to the foreign Host): a
  // refused navigation never reaches it and leaves this document, and this script, running.
  location.assign(`http://localhost:${location.port}/e2e-away`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  report.stayed = true;
  report.newWindow = window.open(location.origin + "/index.html", "_blank") === null;

  report.gameFolder = await bridge.invoke("game_folder", {});
  report.sourceError = await rejection(bridge.invoke("choose_source", { index: 5 }));
  report.unknownCommand = await rejection(bridge.invoke("no_such_command", {}));

  // Events sent by a worker thread before its answer must all arrive before the answer.
  const events = [];
  const unlisten = await bridge.listen("e2e-event", (event) => events.push(event.payload));
  report.unlisten = typeof unlisten;
  const answer = await bridge.invoke("e2e_events", { count: 50 });
  report.eventsBeforeAnswer = events.slice();
  report.eventsAnswer = answer;

  report.video = await video;

  // Sent after the bridge's own request to start dragging, so once it is printed the native
  // side has begun the move.
  document.getElementById("top").addEventListener("mousedown", (event) => {
    if (event.target.id === "top") bridge.invoke("e2e_mark", { text: "pressed" });
  });
  document.getElementById("close").addEventListener("click", () => {
    bridge.invoke("window_action", { action: "close" }).catch((reason) => {
      document.getElementById("status").textContent = String(reason);
    });
  });
  document.getElementById("status").textContent = "ready";
  await bridge.invoke("e2e_report", report);
}

window.addEventListener("load", () => {
  run().catch((reason) => {
    report.failure = String(reason);
    if (window.__ZELVORA__) window.__ZELVORA__.invoke("e2e_report", report);
  });
});
