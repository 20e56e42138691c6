// What the page carries from one progress record to the next: the speed only while files
// download, and the transfer button's label across the records that say nothing of the
// installation (the page's own checking state, and the stop or error made from it).

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { answer, emit, fail, pageEnvironment, patchState, phrases, view, waitForCall } from "./support/page_harness.mjs";

const env = pageEnvironment({ after, before });
const en = phrases.en;

const available = (fields = {}) => patchState({
  phase: "available", total_files: 10, needed_files: 4, total_bytes: 4096, ...fields,
});
const downloading = (fields = {}) =>
  available({ phase: "downloading", done_files: 1, done_bytes: 1024, bytes_per_second: 1992294, remaining_seconds: 2, ...fields });

describe("speed", () => {
  const endings = [
    { name: "stopped", end: (page) => fail(page, "update_game", "ZELVORA_CANCELLED"), phase: en.cancelled },
    { name: "failed", end: (page) => fail(page, "update_game", "Джерело недоступне."), phase: en.error },
    {
      name: "failed after cleaning began",
      end: async (page) => {
        await emit(page, downloading({ phase: "cleaning", done_files: 4, done_bytes: 4096 }));
        assert.equal((await view(page)).speed, "—", "nothing downloads while cleaning");
        await fail(page, "update_game", "Access denied (os error 13)");
      },
      phase: en.error,
    },
  ];
  for (const { name, end, phase } of endings) {
    it(`shows the figure while downloading and "—" once the update has ${name}`, () => env.withPage({}, async ({ page }) => {
      await answer(page, "check_game", available());
      await page.click("#transfer");
      await waitForCall(page, "update_game");
      await emit(page, downloading());
      assert.equal((await view(page)).speed, "1.9 MiB/s");

      await end(page);
      const shown = await view(page);
      assert.equal(shown.phase, phase);
      assert.equal(shown.speed, "—");
      assert.equal(shown.remaining, "—");
    }));
  }
});

describe("transfer button label", () => {
  // Each case: the start-up's installation answer, what the player does, and the label at each
  // step that the case reads.
  const cases = [
    {
      name: "installed game: during the quick check",
      installed: true,
      steps: async (page, label) => {
        await waitForCall(page, "check_game");
        await label(en.update, "quick check running");
      },
    },
    {
      name: "installed game: a full check, then its failure before any record",
      installed: true,
      steps: async (page, label) => {
        await answer(page, "check_game", patchState({ phase: "ready" }));
        await page.click("#recheck");
        await waitForCall(page, "check_game");
        await label(en.update, "full check running");
        await fail(page, "check_game", "Каталог файлів пошкоджено.");
        assert.equal((await view(page)).phase, en.error);
        await label(en.update, "after the error");
      },
    },
    {
      name: "installed game: the quick check stopped",
      installed: true,
      steps: async (page, label) => {
        await page.click("#stop-files");
        await fail(page, "check_game", "ZELVORA_CANCELLED");
        await label(en.update, "after the stop");
      },
    },
    {
      name: "no game: a full check and its failure",
      installed: false,
      steps: async (page, label) => {
        await page.click("#recheck");
        await waitForCall(page, "check_game");
        await label(en.install, "full check running");
        await fail(page, "check_game", "Каталог файлів пошкоджено.");
        await label(en.install, "after the error");
      },
    },
    {
      name: "no game at start, installed by an update: the next check keeps 'update'",
      installed: false,
      steps: async (page, label) => {
        await page.click("#recheck");
        await answer(page, "check_game", available({ installed: false }));
        await label(en.install, "offer to download");
        await page.click("#transfer");
        await answer(page, "update_game", patchState({ phase: "ready", installed: true }));
        await page.click("#recheck");
        await waitForCall(page, "check_game");
        await label(en.update, "check after the update");
      },
    },
    {
      name: "a new folder without the game: the next check reads 'download'",
      installed: [{ ok: true }, { ok: false }],
      steps: async (page, label) => {
        await answer(page, "check_game", patchState({ phase: "ready" }));
        await page.click("#folder");
        await answer(page, "choose_folder", "/mnt/empty");
        await page.click("#recheck");
        await waitForCall(page, "check_game");
        await label(en.install, "check of the new folder");
      },
    },
  ];
  for (const { name, installed, steps } of cases) {
    it(name, () => env.withPage({ answers: { game_installed: Array.isArray(installed) ? installed : { ok: installed } } },
      async ({ page }) => {
        await steps(page, async (expected, step) => assert.equal((await view(page)).transfer.text, expected, step));
      }));
  }
});
