// Runs the page as the launcher serves it: our own page server program (the built-in asset
// table behind the shell's loopback server, on 127.0.0.1) and Debian's Chromium driven by
// playwright-core, with a fake bridge in place of the native side.

import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";

import { installFakeBridge, recordOutgoing, recordWindowOpen } from "./fake_bridge.mjs";
import { PAGE_SCRIPT, readPagePhrases } from "../../../scripts/lib/phrases.mjs";

export const CHROMIUM = "/usr/bin/chromium";
export const CHROMIUM_FLAGS = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run",
];

// The phrase tables of the page script, for the texts the tests expect.
export const phrases = readPagePhrases(readFileSync(PAGE_SCRIPT, "utf8"));

// A native side that answers start-up and leaves the quick check waiting.
export const GAME_FOLDER = "/home/player/.local/share/com.zelvora.updater/game";
export const defaultAnswers = () => ({
  launcher_stats: { ok: { players: 1234, accounts: 56789, characters: 2345, week: 57, unknown: false } },
  check_launcher: { ok: null },
  game_folder: { ok: GAME_FOLDER },
  game_installed: { ok: true },
  check_game: "manual",
  update_game: "manual",
  stop_files: { ok: true },
  choose_source: { ok: null },
  choose_folder: "manual",
  launch_game: { ok: null },
  window_action: { ok: null },
  open_site: { ok: null },
  update_launcher: "manual",
});

// The page server program: prints one line of JSON ({origin, site_origin}) once it listens,
// and ends when its standard input closes.
export async function startPageServer() {
  const program = process.env.ZELVORA_PAGE_SERVER;
  if (!program) throw new Error("ZELVORA_PAGE_SERVER names no page server program");
  const child = spawn(program, [], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const first = await new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`page server ended with ${code}`)));
    lines.once("line", resolve);
  });
  const info = JSON.parse(first);
  return {
    ...info,
    close: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.once("exit", resolve);
      child.stdin.end();
    }),
  };
}

export async function launchBrowser() {
  // launch() gives every browser a fresh, temporary user-data-dir of its own.
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
}

// One page in a context of its own. Options: native (default true), answers (merged over
// defaultAnswers), locale, storedLanguage, reducedMotion, viewport, clock (install fake timers),
// javaScript (default true), prepare (called with the page before it loads).
export async function openPage(browser, server, options = {}) {
  const native = options.native ?? true;
  const context = await browser.newContext({
    locale: options.locale ?? "en-US",
    viewport: options.viewport ?? { width: 1024, height: 768 },
    reducedMotion: options.reducedMotion ?? "no-preference",
    javaScriptEnabled: options.javaScript ?? true,
  });
  // The page reaches no network: every request outside our page origin is refused and noted.
  const foreignRequests = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(`${server.origin}/`)) return route.continue();
    foreignRequests.push(url);
    return route.abort();
  });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  if (options.clock) {
    // Fake timers that stand still until the test moves them (runFor).
    await page.clock.install({ time: 1767225600000 });
    await page.clock.pauseAt(1767225601000);
  }
  if (options.storedLanguage !== undefined) {
    await page.addInitScript((code) => {
      if (!sessionStorage.getItem("stored")) {
        localStorage.setItem("zelvora-updater-language", code);
        sessionStorage.setItem("stored", "1");
      }
    }, options.storedLanguage);
  }
  await page.addInitScript(countMediaEvents);
  if (native) {
    await page.addInitScript(installFakeBridge, { answers: { ...defaultAnswers(), ...options.answers } });
  } else {
    await page.addInitScript(recordWindowOpen);
    await page.addInitScript(recordOutgoing);
  }
  // The page script runs before DOMContentLoaded (a module script); the video need not load.
  if (options.prepare) await options.prepare(page);
  await page.goto(`${server.origin}/`, { waitUntil: "domcontentloaded" });
  return { page, context, foreignRequests, pageErrors, close: () => context.close() };
}

// Counts the "playing" and "pause" events of the page's media as they are dispatched, from the
// first one on. Capturing on the document: the count is up before the page's own listeners on
// the video run, in the same dispatch.
function countMediaEvents() {
  const counts = { playing: 0, pause: 0 };
  Object.defineProperty(window, "__mediaEvents", { value: counts });
  for (const type of Object.keys(counts)) document.addEventListener(type, () => { counts[type] += 1; }, true);
}

// ---- Reading and driving the page ----

const CONTROLS = ["play", "folder", "recheck", "transfer", "launcher-update", "stop-files", "source-control", "source", "switch"];

// What a player sees of the changing parts of the page.
export function view(page) {
  return page.evaluate((controls) => {
    const text = (id) => document.getElementById(id).textContent;
    const control = (id) => {
      const element = document.getElementById(id);
      return { text: element.textContent, hidden: element.hidden, disabled: element.disabled === true };
    };
    return {
      phase: text("phase"),
      state: text("state"),
      percentage: text("percentage"),
      progress: document.getElementById("progress").value,
      total: text("total"),
      needed: text("needed"),
      speed: text("speed"),
      remaining: text("remaining"),
      message: document.getElementById("message").hidden ? null : text("message"),
      online: text("server-online"),
      accounts: text("server-accounts"),
      characters: text("server-characters"),
      week: text("server-week"),
      path: text("path"),
      ...Object.fromEntries(controls.map((id) => [id, control(id)])),
    };
  }, CONTROLS);
}

export const commands = (page) => page.evaluate(() => window.__fakeBridge.commands());
export const callsOf = (page, command) =>
  page.evaluate((name) => window.__fakeBridge.calls.filter((call) => call.command === name).map((call) => call.args), command);

export async function waitForCall(page, command) {
  await page.waitForFunction((name) => window.__fakeBridge.waiting(name) > 0, command);
}
// Answers the first waiting call of the command, then lets the page draw.
export async function answer(page, command, value) {
  await waitForCall(page, command);
  await page.evaluate(([name, answerValue]) => window.__fakeBridge.answer(name, answerValue), [command, value]);
  await settle(page);
}
export async function fail(page, command, text) {
  await waitForCall(page, command);
  await page.evaluate(([name, errorText]) => window.__fakeBridge.fail(name, errorText), [command, text]);
  await settle(page);
}
export async function emit(page, payload) {
  await page.evaluate((record) => window.__fakeBridge.emit("patch-progress", record), payload);
  await settle(page);
}
// A record of a check or an update that an earlier page of the window started.
export async function emitOfEarlierPage(page, payload) {
  await page.evaluate((record) => window.__fakeBridge.emit("patch-progress", record, { earlierPage: true }), payload);
  await settle(page);
}
// Lets the page's pending promise reactions run: one task later (a message, which fake timers
// leave alone).
export const settle = (page) => page.evaluate(() => new Promise((resolve) => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve();
  channel.port2.postMessage(null);
}));

// The background video. The page starts it at load, and its own "playing" event (which marks it
// playing) comes whenever the media player gets there: a test that drives the mark itself
// first stops the video, and one about the playing video waits for the video's own event.

// Waits for the video's own "playing" event. Decoding may start late on a busy machine.
export async function waitForScenePlaying(page) {
  await page.waitForFunction(() => window.__mediaEvents.playing > 0, null, { timeout: 120000 });
}

// Stops the video and waits for its own "pause" event. Media events are dispatched in the order
// they were queued, so a "playing" queued before the stop has by then been dispatched too, and
// none comes while the video stays paused (nothing restarts it unless the motion preference or
// the page's visibility changes).
export const stopSceneVideo = (page) => page.evaluate(() => new Promise((resolve) => {
  const video = document.getElementById("scene-video");
  if (video.paused) {
    resolve();
    return;
  }
  // A task later (a message, which fake timers leave alone): the rest of the pause's own task,
  // which rejects the start's promise, has run too.
  video.addEventListener("pause", () => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  }, { once: true });
  video.pause();
}));

// A PatchState as the native side builds it.
export function patchState(fields = {}) {
  return {
    phase: "ready", version: "2026.12.1", total_files: 0, files_to_check: 0, checked_files: 0,
    needed_files: 0, installed: true, total_bytes: 0, done_bytes: 0, done_files: 0,
    bytes_per_second: 0, remaining_seconds: 0, sources: ["ZELVORA"], source: 0, slow: false,
    ...fields,
  };
}

// One page server and one browser for a test file, and a helper that runs a test on a fresh
// page and then checks that the page threw nothing and reached no network.
export function pageEnvironment({ after, before }) {
  const environment = { server: null, browser: null };
  before(async () => {
    environment.server = await startPageServer();
    environment.browser = await launchBrowser();
  });
  after(async () => {
    await environment.browser?.close();
    await environment.server?.close();
  });
  environment.withPage = async (options, body) => {
    const opened = await openPage(environment.browser, environment.server, options);
    try {
      await body(opened);
      if (opened.pageErrors.length) throw new Error(`the page threw: ${opened.pageErrors.join("; ")}`);
      if (opened.foreignRequests.length) throw new Error(`the page reached out: ${opened.foreignRequests.join(", ")}`);
    } finally {
      await opened.close();
    }
  };
  return environment;
}
