// Drives the game commands through the page bridge against the local demo site and reports
// what it saw through "e2e_report": the answers, and every "patch-progress" event with the
// step it arrived in.
"use strict";

const report = { steps: [] };
const events = [];
let step = "none";

const outcome = async (promise) => {
  try {
    return { value: await promise };
  } catch (reason) {
    return { error: typeof reason === "string" ? reason : `not a string: ${String(reason)}` };
  }
};

async function run() {
  const bridge = window.__ZELVORA__;
  await bridge.listen("patch-progress", (event) => {
    const p = event.payload;
    events.push({ step, phase: p.phase, done_files: p.done_files, done_bytes: p.done_bytes,
      total_bytes: p.total_bytes, checked_files: p.checked_files, needed_files: p.needed_files });
  });
  // Runs one command as a named step; the events that arrive meanwhile carry the step's name.
  const call = async (name, command, args) => {
    step = name;
    const result = await outcome(bridge.invoke(command, args || {}));
    report.steps.push({ name, events: events.filter((e) => e.step === name).length, ...result });
    step = "between";
    return result;
  };

  const folder = (await call("folder", "game_folder")).value;
  report.folder = folder;
  await call("installed-before", "game_installed");
  await call("quick-empty", "check_game", { latest: true });
  await call("full-empty", "check_game", { latest: false });

  // Stopped in the middle: as soon as the second file has been installed. The site holds the
  // catalogue's last file until the page says it has stopped, so the update cannot end first.
  let stopped = false;
  await bridge.listen("patch-progress", (event) => {
    if (step === "update-stopped" && !stopped && event.payload.done_files >= 2) {
      stopped = true;
      bridge.invoke("stop_files", {}).then((answer) => { report.stopAnswer = answer; });
    }
  });
  await call("update-stopped", "update_game");
  await bridge.invoke("e2e_mark", { text: "update-stopped" });
  await call("update-after-stop", "update_game");
  await call("full-after-stop", "check_game", { latest: false });
  await call("update", "update_game");
  await call("installed-after", "game_installed");
  await call("quick-ready", "check_game", { latest: true });

  await call("damage", "e2e_damage", { path: `${folder}/Maps/21_17.unr` });
  await call("quick-after-damage", "check_game", { latest: true });
  await call("full-after-damage", "check_game", { latest: false });
  await call("repair", "update_game");
  await call("full-after-repair", "check_game", { latest: false });

  await call("launch", "launch_game");
  await call("full-while-playing", "check_game", { latest: false });
  report.events = events;
  document.getElementById("status").textContent = "done";
  await bridge.invoke("e2e_report", report);
}

window.addEventListener("load", () => {
  run().catch((reason) => {
    report.failure = String(reason);
    report.events = events;
    window.__ZELVORA__.invoke("e2e_report", report);
  });
});
