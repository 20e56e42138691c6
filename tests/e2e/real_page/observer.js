// Watches the real page for the end-to-end test and reports what a player sees, through the
// test launcher's "e2e_mark" command (printed as "E2E-MARK {json}" on its standard output):
// the texts and states of the changing parts, the on-screen boxes of the controls the test
// clicks, how often the background video went back to its start from its end (and whether it
// then played on), and the time since navigation start at the first frame drawn with each state.
// It changes nothing on the page.

const bridge = globalThis.__ZELVORA__;
const controls = ["language", "minimize", "close", "play", "folder", "recheck", "transfer", "launcher-update", "stop-files", "source", "switch"];

function snapshot() {
  const text = (id) => document.getElementById(id).textContent;
  const control = (id) => {
    const element = document.getElementById(id);
    const box = element.getBoundingClientRect();
    return {
      text: element.textContent, hidden: element.hidden, disabled: element.disabled === true,
      x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2),
    };
  };
  return {
    origin: location.origin,
    lang: document.documentElement.lang,
    phase: text("phase"),
    percentage: text("percentage"),
    total: text("total"),
    needed: text("needed"),
    speed: text("speed"),
    remaining: text("remaining"),
    message: document.getElementById("message").hidden ? null : text("message"),
    online: text("server-online"),
    week: text("server-week"),
    path: text("path"),
    controls: Object.fromEntries(controls.map((id) => [id, control(id)])),
    video: { ...video },
  };
}

// The background video's own time: a loop is a jump from its last second back to its first,
// and it plays on once its time passes one second again.
const sceneVideo = document.getElementById("scene-video");
const video = { loops: 0, playsOnAfterLoop: false, duration: null };
let lastTime = 0;
sceneVideo.addEventListener("timeupdate", () => {
  const time = sceneVideo.currentTime;
  const duration = sceneVideo.duration;
  if (time < 1 && lastTime > 1 && Number.isFinite(duration) && lastTime >= duration - 1) {
    video.loops += 1;
    video.playsOnAfterLoop = false;
    video.duration = duration;
    report();
  } else if (video.loops > 0 && !video.playsOnAfterLoop && time > 1) {
    video.playsOnAfterLoop = true;
    report();
  }
  lastTime = time;
});

let last = "";
let pending = false;
function report() {
  if (pending) return;
  pending = true;
  requestAnimationFrame(() => requestAnimationFrame(() => {
    pending = false;
    const state = snapshot();
    const key = JSON.stringify(state);
    if (key === last) return;
    last = key;
    state.frameMs = Math.round(performance.now());
    state.epochMs = Date.now();
    bridge.invoke("e2e_mark", { text: JSON.stringify(state) }).catch(() => {});
  }));
}

new MutationObserver(report).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
report();
