// The page's start-up: the language's first drawing, the statistics and the launcher offer,
// the listener, the folder, the installation and the quick check, on each of its paths.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  GAME_FOLDER, answer, callsOf, commands, emit, fail, pageEnvironment, patchState, phrases, settle, view, waitForCall,
} from "./support/page_harness.mjs";

const env = pageEnvironment({ after, before });
const en = phrases.en;

describe("start-up with an installed game", () => {
  // Timers stand still: the statistics refresh cannot add its commands to the list, however slow the machine.
  it("asks in order, keeps every control off until it has the answers, then runs the quick check", () =>
    env.withPage({ clock: true, answers: { game_folder: "manual" } }, async ({ page }) => {
      await waitForCall(page, "game_folder");
      let shown = await view(page);
      for (const id of ["folder", "recheck", "play", "transfer", "launcher-update"]) assert.equal(shown[id].disabled, true, id);
      assert.equal(await page.evaluate(() => window.__fakeBridge.listeners("patch-progress")), 1);

      await answer(page, "game_folder", GAME_FOLDER);
      await waitForCall(page, "check_game");
      assert.deepEqual(await commands(page), ["launcher_stats", "check_launcher", "game_folder", "game_installed", "check_game"]);
      assert.deepEqual(await callsOf(page, "check_game"), [{ latest: true }]);
      assert.deepEqual(await callsOf(page, "game_folder"), [{}]);

      shown = await view(page);
      assert.equal(shown.path, GAME_FOLDER);
      assert.equal(await page.getAttribute("#path", "title"), GAME_FOLDER);
      assert.equal(shown.phase, en.quickChecking);
      assert.equal(shown.state, en.quickChecking);
      assert.deepEqual(shown["stop-files"], { text: en.stopCheck, hidden: false, disabled: false });
      assert.equal(shown.recheck.disabled, true);
    }));

  const outcomes = [
    {
      name: "ready: play on, no message",
      settle: (page) => answer(page, "check_game", patchState({ phase: "ready", total_files: 120, needed_files: 0 })),
      expect: { phase: en.ready, message: null, percentage: "100%", total: "120", needed: "0", play: false, transfer: true },
    },
    {
      name: "available: the update is offered",
      settle: (page) => answer(page, "check_game", patchState({ phase: "available", total_files: 120, needed_files: 3, total_bytes: 3 * 1048576 })),
      expect: { phase: en.available, message: en.patchAvailable, percentage: "0%", needed: "3", remaining: "3 MiB", play: true, transfer: false, transferText: en.update },
    },
    {
      name: "null: the blank state, play on for the installed game",
      settle: (page) => answer(page, "check_game", null),
      expect: { phase: en.idle, message: null, percentage: "0%", total: "—", play: false, transfer: true },
    },
    {
      name: "failure: the quick check's own message, play still on",
      settle: (page) => fail(page, "check_game", "Не вдалося з'єднатися з сервером."),
      expect: { phase: en.idle, message: en.quickUnavailable, percentage: "0%", play: false, transfer: true },
    },
    {
      name: "stopped: the blank state without a message",
      settle: async (page) => {
        await page.click("#stop-files");
        await settle(page);
        assert.deepEqual(await commands(page).then((list) => list.filter((c) => c === "stop_files")), ["stop_files"]);
        await fail(page, "check_game", "ZELVORA_CANCELLED");
      },
      expect: { phase: en.idle, message: null, percentage: "0%", play: false, transfer: true },
    },
  ];
  for (const outcome of outcomes) {
    it(`quick check ${outcome.name}`, () => env.withPage({}, async ({ page }) => {
      await outcome.settle(page);
      const shown = await view(page);
      const { expect } = outcome;
      assert.equal(shown.phase, expect.phase);
      assert.equal(shown.state, expect.phase);
      assert.equal(shown.message, expect.message);
      assert.equal(shown.percentage, expect.percentage);
      if (expect.total) assert.equal(shown.total, expect.total);
      if (expect.needed) assert.equal(shown.needed, expect.needed);
      if (expect.remaining) assert.equal(shown.remaining, expect.remaining);
      assert.equal(shown.play.disabled, expect.play, "play");
      assert.equal(shown.transfer.disabled, expect.transfer, "transfer");
      if (expect.transferText) assert.equal(shown.transfer.text, expect.transferText);
      assert.equal(shown.recheck.disabled, false);
      assert.equal(shown.folder.disabled, false);
      assert.equal(shown["stop-files"].hidden, true);
    }));
  }
});

describe("start-up without an installed game", () => {
  it("sends no check: blank state, play off, folder and recheck on", () =>
    env.withPage({ answers: { game_installed: { ok: false } } }, async ({ page }) => {
      await page.waitForFunction(() => !document.getElementById("recheck").disabled);
      await settle(page);
      assert.ok(!(await commands(page)).includes("check_game"));
      const shown = await view(page);
      assert.equal(shown.phase, en.idle);
      assert.equal(shown.play.disabled, true);
      assert.equal(shown.transfer.text, en.install);
      assert.equal(shown.message, null);
    }));
});

describe("start-up failures", () => {
  const failures = [
    ["the listener", { "listen:patch-progress": { error: "listener refused" } }, "listener refused"],
    ["the game folder", { game_folder: { error: "Не вдалося створити папку гри." } }, "Не вдалося створити папку гри."],
    ["the installation", { game_installed: { error: "Not a regular file" } }, "Not a regular file"],
  ];
  for (const [what, answers, text] of failures) {
    it(`a failure of ${what} ends the start-up: phase error, its text, controls back, no check`, () =>
      env.withPage({ answers }, async ({ page }) => {
        await page.waitForFunction(() => !document.getElementById("recheck").disabled);
        await settle(page);
        const shown = await view(page);
        assert.equal(shown.phase, en.error);
        assert.equal(shown.message, text);
        assert.equal(shown.folder.disabled, false);
        assert.ok(!(await commands(page)).includes("check_game"));
      }));
  }
});

describe("statistics and the launcher offer", () => {
  it("refresh every 30 s whatever runs; a failed refresh keeps what was shown", () =>
    env.withPage({
      clock: true,
      answers: {
        launcher_stats: [
          { ok: { players: 10, accounts: 20, characters: 30, week: 4, unknown: false } },
          { error: "Сервер статистики не відповідає." },
          { ok: { players: 11, accounts: 21, characters: 31, week: 5, unknown: true } },
        ],
        check_launcher: [{ ok: "0.3.0" }, { error: "Немає зв'язку." }, { ok: null }],
      },
    }, async ({ page }) => {
      await waitForCall(page, "check_game");
      const count = async (name) => (await callsOf(page, name)).length;
      let shown = await view(page);
      assert.deepEqual([shown.online, shown.accounts, shown.characters, shown.week], ["10", "20", "30", "+4"]);
      assert.equal(shown["launcher-update"].text, `${en.launcherUpdate} · 0.3.0`);

      await page.clock.runFor(29000);
      await settle(page);
      assert.equal(await count("launcher_stats"), 1);
      await page.clock.runFor(1000);
      await settle(page);
      assert.equal(await count("launcher_stats"), 2);
      assert.equal(await count("check_launcher"), 2);
      shown = await view(page);
      assert.equal(shown.online, "10");
      assert.equal(shown["launcher-update"].text, `${en.launcherUpdate} · 0.3.0`);
      assert.equal(shown.message, null);

      await page.clock.runFor(30000);
      await settle(page);
      shown = await view(page);
      assert.deepEqual([shown.online, shown.week], ["11", "≥ 5"]);
      assert.equal(shown["launcher-update"].text, en.launcherUpdate);
      assert.equal(shown["launcher-update"].disabled, true);
    }));

  const statsCases = [
    ["players null", { players: null, accounts: 1, characters: 2, week: 57, unknown: false }, ["—", "1", "2", "+57"]],
    ["week unknown", { players: 0, accounts: 0, characters: 0, week: 57, unknown: true }, ["0", "0", "0", "≥ 57"]],
    ["grouped numbers", { players: 1234, accounts: 1234567, characters: 0, week: 0, unknown: false }, ["1,234", "1,234,567", "0", "+0"]],
    ["fields that are no numbers or absent", { players: "12", accounts: [3], week: null }, ["—", "—", "—", "—"]],
  ];
  for (const [name, stats, expected] of statsCases) {
    it(`statistics: ${name}`, () => env.withPage({ answers: { launcher_stats: { ok: stats } } }, async ({ page }) => {
      await waitForCall(page, "check_game");
      const shown = await view(page);
      assert.deepEqual([shown.online, shown.accounts, shown.characters, shown.week], expected);
    }));
  }

  it("progress events outside a file command are dropped", () => env.withPage({}, async ({ page }) => {
    await answer(page, "check_game", patchState({ phase: "ready", total_files: 7 }));
    await emit(page, patchState({ phase: "downloading", total_files: 99 }));
    const shown = await view(page);
    assert.equal(shown.phase, en.ready);
    assert.equal(shown.total, "7");
  }));
});
