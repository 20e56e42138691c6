// What each of the player's actions sends, and what the page shows of the answer: update and
// stop, a refused update, sources, the folder, play, the launcher update, window and site.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  answer, callsOf, commands, emit, emitOfEarlierPage, fail, pageEnvironment, patchState, phrases, settle, view, waitForCall,
} from "./support/page_harness.mjs";

const env = pageEnvironment({ after, before });
const en = phrases.en;

const available = (fields = {}) => patchState({
  phase: "available", total_files: 10, needed_files: 4, total_bytes: 4096, sources: ["ZELVORA", "Mirror"], ...fields,
});
const downloading = (fields = {}) => available({ phase: "downloading", done_files: 1, done_bytes: 1024, bytes_per_second: 2048, remaining_seconds: 2, ...fields });

// A page whose quick check found work to do.
async function withAvailable(options, body) {
  await env.withPage(options, async (opened) => {
    await answer(opened.page, "check_game", available());
    await body(opened);
  });
}

describe("update and stop", () => {
  it("shows the update's records, keeps the source select usable, ends ready", () => withAvailable({}, async ({ page }) => {
    await page.click("#transfer");
    await waitForCall(page, "update_game");
    assert.deepEqual(await callsOf(page, "update_game"), [{}]);
    let shown = await view(page);
    assert.deepEqual(shown["stop-files"], { text: en.stopUpdate, hidden: false, disabled: false });
    assert.equal(shown.transfer.disabled, true);
    assert.equal(shown.message, null, "the offer leaves while the update runs");

    await emit(page, downloading());
    shown = await view(page);
    assert.equal(shown.phase, en.downloading);
    assert.equal(shown.percentage, "25%");
    assert.equal(shown.needed, "3");
    assert.equal(shown.speed, "2 KiB/s");
    assert.equal(shown.remaining, "3 KiB · 2 sec");
    assert.equal(shown["source-control"].hidden, false);
    assert.equal(shown.source.disabled, false);

    await emit(page, available({ phase: "cleaning", done_files: 4, done_bytes: 4096 }));
    shown = await view(page);
    assert.equal(shown.phase, en.cleaning);
    assert.equal(shown.source.disabled, true);

    await answer(page, "update_game", patchState({ phase: "ready", total_files: 10, sources: ["ZELVORA", "Mirror"] }));
    shown = await view(page);
    assert.equal(shown.phase, en.ready);
    assert.equal(shown.percentage, "100%");
    assert.equal(shown.play.disabled, false);
    assert.equal(shown["stop-files"].hidden, true);
  }));

  it("stop: drops events while pending, a second press sends nothing, ends cancelled without a message", () =>
    withAvailable({ answers: { stop_files: "manual" } }, async ({ page }) => {
      await page.click("#transfer");
      await waitForCall(page, "update_game");
      await emit(page, downloading());
      await page.click("#stop-files");
      await waitForCall(page, "stop_files");
      let shown = await view(page);
      assert.deepEqual(shown["stop-files"], { text: en.stopping, hidden: false, disabled: true });

      await emit(page, downloading({ done_bytes: 3072, done_files: 3 }));
      assert.equal((await view(page)).percentage, "25%", "the event after the stop is dropped");
      await page.evaluate(() => document.getElementById("stop-files").click());
      await settle(page);
      assert.equal((await callsOf(page, "stop_files")).length, 1);

      await answer(page, "stop_files", true);
      await fail(page, "update_game", "ZELVORA_CANCELLED");
      shown = await view(page);
      assert.equal(shown.phase, en.cancelled);
      assert.equal(shown.message, null);
      assert.equal(shown.percentage, "25%");
      assert.equal(shown.remaining, "—");
      assert.equal(shown.transfer.disabled, true);
      assert.equal(shown.recheck.disabled, false);
      assert.equal(shown["stop-files"].hidden, true);
    }));

  it("stop answered false re-enables the stop button with its normal text", () =>
    withAvailable({ answers: { stop_files: { ok: false } } }, async ({ page }) => {
      await page.click("#recheck");
      await waitForCall(page, "check_game");
      await page.click("#stop-files");
      await settle(page);
      const shown = await view(page);
      assert.deepEqual(shown["stop-files"], { text: en.stopCheck, hidden: false, disabled: false });
      assert.equal(shown.phase, en.checking, "a full check reads as a check, not the quick one");
    }));

  const failedStops = [
    ["an update", "#transfer", "update_game", en.stopUpdate, downloading({ done_bytes: 2048, done_files: 2 }), "50%"],
    ["a check", "#recheck", "check_game", en.stopCheck, patchState({ phase: "checking", files_to_check: 8, checked_files: 6 }), "75%"],
  ];
  for (const [what, start, command, stopText, record, percentage] of failedStops) {
    it(`a failed stop during ${what} shows its text and gives the stop button back`, () =>
      withAvailable({ answers: { stop_files: [{ error: "Не вдалося зупинити операцію." }, { ok: true }] } }, async ({ page }) => {
        await page.click(start);
        await waitForCall(page, command);
        await page.click("#stop-files");
        await settle(page);
        let shown = await view(page);
        assert.deepEqual(shown["stop-files"], { text: stopText, hidden: false, disabled: false });
        assert.equal(shown.message, "Не вдалося зупинити операцію.");

        await emit(page, record);
        assert.equal((await view(page)).percentage, percentage, "progress is shown again: no stop is pending");
        await page.click("#stop-files");
        await settle(page);
        assert.equal((await callsOf(page, "stop_files")).length, 2);
        shown = await view(page);
        assert.deepEqual(shown["stop-files"], { text: en.stopping, hidden: false, disabled: true });
      }));
  }

  it("an update stopped before its first record keeps the offer", () => withAvailable({}, async ({ page }) => {
    await page.click("#transfer");
    await fail(page, "update_game", "ZELVORA_CANCELLED");
    const shown = await view(page);
    assert.equal(shown.phase, en.available);
    assert.equal(shown.transfer.disabled, false);
    assert.equal(shown.message, en.patchAvailable);
  }));

  it("an update refused while the game runs keeps 'available' and says so in the page's language", () =>
    withAvailable({ locale: "ru-RU" }, async ({ page }) => {
      await page.click("#transfer");
      await fail(page, "update_game", "ZELVORA_CLOSE_GAME");
      const shown = await view(page);
      assert.equal(shown.phase, phrases.ru.available);
      assert.equal(shown.message, phrases.ru.ZELVORA_CLOSE_GAME);
      assert.equal(shown.transfer.disabled, false);
    }));

  it("a failure after progress turns the phase into an error and shows the text as sent", () =>
    withAvailable({}, async ({ page }) => {
      await page.click("#transfer");
      await waitForCall(page, "update_game");
      await emit(page, downloading({ slow: true }));
      await fail(page, "update_game", "Джерело недоступне.");
      const shown = await view(page);
      assert.equal(shown.phase, en.error);
      assert.equal(shown.message, "Джерело недоступне.");
      assert.equal(shown.switch.hidden, true, "slow is cleared");
    }));
});

describe("sources", () => {
  it("keeps the options while the names stay, rebuilds them when they change", () => env.withPage({}, async ({ page }) => {
    // A name with runs of spaces, which an option's display text would collapse.
    const sources = ["ZELVORA", "  Mirror  two "];
    await answer(page, "check_game", available({ sources }));
    await page.evaluate(() => { for (const option of document.getElementById("source").options) option.mark = true; });
    await page.click("#transfer");
    await waitForCall(page, "update_game");
    await emit(page, downloading({ sources, source: 1 }));
    assert.deepEqual(await page.evaluate(() => [...document.getElementById("source").options].map((o) => o.mark === true)), [true, true]);
    assert.equal(await page.inputValue("#source"), "1");

    await emit(page, downloading({ sources: ["ZELVORA", "Mirror 2"], source: 0 }));
    const options = await page.evaluate(() => [...document.getElementById("source").options].map((o) => [o.text, o.value, o.mark === true]));
    assert.deepEqual(options, [["ZELVORA", "0", false], ["Mirror 2", "1", false]]);
    assert.equal(await page.inputValue("#source"), "0");
  }));

  it("a chosen source is sent at once, during the update, and becomes the state's", () => withAvailable({}, async ({ page }) => {
    await page.click("#transfer");
    await waitForCall(page, "update_game");
    await emit(page, downloading());
    await page.selectOption("#source", "1");
    await settle(page);
    assert.deepEqual(await callsOf(page, "choose_source"), [{ index: 1 }]);
    assert.equal(await page.inputValue("#source"), "1");
  }));

  it("the switch button shows when slow and moves to the next source, wrapping round", () => withAvailable({}, async ({ page }) => {
    await page.click("#transfer");
    await waitForCall(page, "update_game");
    await emit(page, downloading({ slow: true, source: 1 }));
    let shown = await view(page);
    assert.equal(shown.switch.hidden, false);
    assert.equal(shown.message, en.slow);
    await page.click("#switch");
    await settle(page);
    assert.deepEqual(await callsOf(page, "choose_source"), [{ index: 0 }]);
    shown = await view(page);
    assert.equal(shown.switch.hidden, true);
    assert.equal(shown.message, null);
    assert.equal(await page.inputValue("#source"), "0");
  }));

  const refusals = [
    ["the select", (page) => page.selectOption("#source", "1")],
    ["the switch button", (page) => page.click("#switch")],
  ];
  for (const [how, choose] of refusals) {
    it(`a source refused through ${how} shows the text, keeps the select on the state's source, changes nothing else`, () =>
      withAvailable({ answers: { choose_source: { error: "Джерело недоступне." } } }, async ({ page }) => {
        await page.click("#transfer");
        await waitForCall(page, "update_game");
        await emit(page, downloading({ slow: true, source: 0 }));
        await choose(page);
        await settle(page);
        assert.deepEqual(await callsOf(page, "choose_source"), [{ index: 1 }]);
        const shown = await view(page);
        assert.equal(shown.message, "Джерело недоступне.");
        assert.equal(shown.phase, en.downloading);
        assert.equal(await page.inputValue("#source"), "0");
        assert.equal(shown.switch.hidden, false, "still slow");

        await page.click("#switch");
        await settle(page);
        assert.deepEqual((await callsOf(page, "choose_source")).at(-1), { index: 1 }, "the next source is still 1");
      }));
  }

  it("one source: no select, no switch even when slow", () => env.withPage({}, async ({ page }) => {
    await answer(page, "check_game", available({ sources: ["ZELVORA"], slow: true }));
    const shown = await view(page);
    assert.equal(shown["source-control"].hidden, true);
    assert.equal(shown.switch.hidden, true);
  }));
});

describe("game folder", () => {
  // Timers stand still: the statistics refresh cannot add its commands to the last ones sent.
  it("a new folder shows its path, resets to blank and asks for the installation; no check follows", () =>
    withAvailable({ clock: true, answers: { game_installed: [{ ok: true }, { ok: false }] } }, async ({ page }) => {
      await page.click("#folder");
      await answer(page, "choose_folder", "/mnt/games/<b>Zelvora</b>");
      const shown = await view(page);
      assert.equal(shown.path, "/mnt/games/<b>Zelvora</b>");
      assert.equal(await page.getAttribute("#path", "title"), "/mnt/games/<b>Zelvora</b>");
      assert.equal(shown.phase, en.idle);
      assert.equal(shown.play.disabled, true, "the new folder holds no game");
      assert.equal(shown.transfer.text, en.install);
      assert.deepEqual((await commands(page)).slice(-2), ["choose_folder", "game_installed"]);
      assert.equal((await callsOf(page, "check_game")).length, 1);
    }));

  it("a cancelled dialog changes nothing and shows no message", () => withAvailable({}, async ({ page }) => {
    const before = await view(page);
    await page.click("#folder");
    await answer(page, "choose_folder", null);
    const shown = await view(page);
    assert.equal(shown.phase, before.phase);
    assert.equal(shown.path, before.path);
    assert.equal(shown.message, en.patchAvailable);
  }));

  it("a failed installation query after a new folder turns the phase into an error", () =>
    withAvailable({ answers: { game_installed: [{ ok: true }, { error: "Permission denied (os error 13)" }] } }, async ({ page }) => {
      await page.click("#folder");
      await answer(page, "choose_folder", "/mnt/games");
      const shown = await view(page);
      assert.equal(shown.phase, en.error);
      assert.equal(shown.message, "Permission denied (os error 13)");
    }));
});

describe("play", () => {
  it("a launch makes the phase 'launched' and keeps play on for another start", () => env.withPage({}, async ({ page }) => {
    await answer(page, "check_game", patchState({ phase: "ready" }));
    await page.click("#play");
    await settle(page);
    const shown = await view(page);
    assert.equal(shown.phase, en.launched);
    assert.equal(shown.percentage, "100%");
    assert.equal(shown.play.disabled, false);
    assert.deepEqual(await callsOf(page, "launch_game"), [{}]);
  }));

  it("a failed launch leaves the state and shows the text", () =>
    env.withPage({ answers: { launch_game: { error: "Уже запущено три вікна гри." } } }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "ready" }));
      await page.click("#play");
      await settle(page);
      const shown = await view(page);
      assert.equal(shown.phase, en.ready);
      assert.equal(shown.message, "Уже запущено три вікна гри.");
    }));
});

describe("launcher update", () => {
  it("is offered with its version; pressing it turns the other commands off; a failure brings them back", () =>
    env.withPage({ answers: { check_launcher: { ok: "0.3.0" } } }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "ready" }));
      let shown = await view(page);
      assert.deepEqual(shown["launcher-update"], { text: `${en.launcherUpdate} · 0.3.0`, hidden: false, disabled: false });
      assert.equal(await page.getAttribute("#launcher-update", "data-available"), "true");

      await page.click("#launcher-update");
      await waitForCall(page, "update_launcher");
      shown = await view(page);
      assert.deepEqual(shown["launcher-update"], { text: en.launcherUpdating, hidden: false, disabled: true });
      assert.equal(await page.getAttribute("#launcher-update", "data-available"), "false");
      for (const id of ["folder", "recheck", "play"]) assert.equal(shown[id].disabled, true, id);
      assert.equal(await page.isEnabled("#language"), true);

      await fail(page, "update_launcher", "Підпис релізу лаунчера недійсний.");
      shown = await view(page);
      assert.equal(shown.message, "Підпис релізу лаунчера недійсний.");
      assert.deepEqual(shown["launcher-update"], { text: `${en.launcherUpdate} · 0.3.0`, hidden: false, disabled: false });
      assert.equal(shown.play.disabled, false);
    }));

  it("nothing is offered without a newer version", () => env.withPage({}, async ({ page }) => {
    await answer(page, "check_game", patchState({ phase: "ready" }));
    const shown = await view(page);
    assert.deepEqual(shown["launcher-update"], { text: en.launcherUpdate, hidden: false, disabled: true });
    assert.equal(await page.getAttribute("#launcher-update", "data-available"), "false");
  }));
});

describe("an earlier failure's text", () => {
  const siteFailure = "Не вдалося відкрити браузер.";
  const failSite = async (page) => {
    await page.click("[data-site=news]");
    await settle(page);
    assert.equal((await view(page)).message, siteFailure);
  };

  it("goes when the player starts a command: recheck, transfer, play, folder, launcher update", () =>
    env.withPage({ answers: { check_launcher: { ok: "0.3.0" }, open_site: { error: siteFailure } } }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "ready" }));
      const presses = [
        ["#recheck", "check_game", (p) => answer(p, "check_game", available())],
        ["#transfer", "update_game", (p) => answer(p, "update_game", patchState({ phase: "ready" }))],
        ["#play", "launch_game", () => undefined],
        ["#folder", "choose_folder", (p) => answer(p, "choose_folder", null)],
        ["#launcher-update", "update_launcher", () => undefined],
      ];
      for (const [button, command, finish] of presses) {
        await failSite(page);
        await page.click(button);
        await settle(page);
        assert.equal((await callsOf(page, command)).length > 0, true, command);
        assert.equal((await view(page)).message, null, `${button} cleared the earlier text`);
        await finish(page);
      }
    }));

  it("stays through a chosen source, a stop, a window button and a site link", () =>
    withAvailable({ answers: { open_site: [{ error: siteFailure }, { ok: null }] } }, async ({ page }) => {
      await page.click("#transfer");
      await waitForCall(page, "update_game");
      await emit(page, downloading());
      await failSite(page);
      const actions = [
        ["choose_source", (p) => p.selectOption("#source", "1")],
        ["window_action", (p) => p.click("#minimize")],
        ["open_site", (p) => p.click("[data-site=market]")],
        ["stop_files", (p) => p.click("#stop-files")],
      ];
      for (const [command, act] of actions) {
        await act(page);
        await settle(page);
        assert.equal((await callsOf(page, command)).length > 0, true, command);
        assert.equal((await view(page)).message, siteFailure, `${command} left the earlier text`);
      }
    }));
});

describe("window and site", () => {
  it("window buttons send window_action, site links open_site, also while a command runs", () => env.withPage({}, async ({ page }) => {
    await waitForCall(page, "check_game");
    await page.click("#minimize");
    await page.click("#close");
    await page.click("[data-site=register]");
    await page.click("[data-site=market]");
    await settle(page);
    assert.deepEqual(await callsOf(page, "window_action"), [{ action: "minimize" }, { action: "close" }]);
    assert.deepEqual(await callsOf(page, "open_site"), [{ section: "register" }, { section: "market" }]);
  }));

  it("their failures show the text without touching the state", () =>
    env.withPage({ answers: { open_site: { error: "Не вдалося відкрити браузер." } } }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "ready" }));
      await page.click("[data-site=news]");
      await settle(page);
      const shown = await view(page);
      assert.equal(shown.message, "Не вдалося відкрити браузер.");
      assert.equal(shown.phase, en.ready);
    }));

  it("a full check that fails shows the error phase and the text", () => env.withPage({}, async ({ page }) => {
    await answer(page, "check_game", patchState({ phase: "ready" }));
    await page.click("#recheck");
    await waitForCall(page, "check_game");
    assert.deepEqual((await callsOf(page, "check_game")).at(-1), { latest: false });
    await emit(page, patchState({ phase: "checking", files_to_check: 8, checked_files: 2 }));
    assert.equal((await view(page)).percentage, "25%");
    await fail(page, "check_game", "Каталог файлів пошкоджено.");
    const shown = await view(page);
    assert.equal(shown.phase, en.error);
    assert.equal(shown.message, "Каталог файлів пошкоджено.");
  }));
});

// The window loads the page again when its web process ends; a check or an update that the
// earlier page started runs on, and the new page shows it from its records to its end.
describe("an operation that an earlier page started", () => {
  const busyText = "Зачекайте завершення поточної операції.";

  // A page that came back while an operation runs that has no record yet (a check fetching its
  // catalogue): its quick check is refused as any command is, and the refusal is not reported.
  async function withRefusedQuickCheck(options, body) {
    await env.withPage(options, async (opened) => {
      await fail(opened.page, "check_game", busyText);
      const shown = await view(opened.page);
      assert.equal(shown.message, null, "no 'could not be checked' message");
      assert.equal(shown.phase, en.idle);
      assert.equal(shown.recheck.disabled, false);
      await body(opened);
    });
  }

  // The native side hands the running operation's latest record to the page's listener as soon
  // as it is registered: the page shows it from its first drawing after that, sends no check
  // and keeps the controls that would start another operation off.
  it("that runs when the page loads is shown from the record handed at once, without a check", () =>
    env.withPage({ answers: { "listen:patch-progress": { deliver: downloading() } } }, async ({ page }) => {
      await page.waitForFunction(() => document.getElementById("phase").textContent !== "");
      await settle(page);
      let shown = await view(page);
      assert.equal(shown.phase, en.downloading);
      assert.equal(shown.percentage, "25%");
      assert.equal(shown.total, "10");
      assert.equal(shown.needed, "3");
      assert.equal(shown.message, null);
      assert.deepEqual(shown["stop-files"], { text: en.stopUpdate, hidden: false, disabled: false });
      for (const id of ["recheck", "folder", "play", "transfer"]) assert.equal(shown[id].disabled, true, id);
      assert.ok(!(await commands(page)).includes("check_game"), "no quick check");

      await emitOfEarlierPage(page, downloading({ done_files: 3, done_bytes: 3072 }));
      assert.equal((await view(page)).percentage, "75%");
      await emitOfEarlierPage(page, patchState({ phase: "ready", total_files: 10, installed: true, sources: ["ZELVORA", "Mirror"] }));
      shown = await view(page);
      assert.equal(shown.phase, en.ready);
      assert.equal(shown.play.disabled, false);
      assert.equal(shown.recheck.disabled, false);
      assert.equal(shown["stop-files"].hidden, true);
      assert.ok(!(await commands(page)).includes("check_game"), "no quick check after the end either");
    }));

  it("handed at once and ended before the start-up has its answers: controls off until then, no check", () =>
    env.withPage({
      answers: {
        "listen:patch-progress": { deliver: patchState({ phase: "checking", files_to_check: 8, checked_files: 2 }) },
        game_folder: "manual",
      },
    }, async ({ page }) => {
      await waitForCall(page, "game_folder");
      let shown = await view(page);
      assert.equal(shown.phase, en.checking);
      assert.equal(shown.percentage, "25%");
      assert.deepEqual(shown["stop-files"], { text: en.stopCheck, hidden: false, disabled: false });

      await emitOfEarlierPage(page, patchState({ phase: "available", total_files: 10, needed_files: 2, total_bytes: 2048 }));
      shown = await view(page);
      assert.equal(shown.phase, en.available);
      assert.equal(shown["stop-files"].hidden, true);
      for (const id of ["recheck", "folder", "transfer"]) assert.equal(shown[id].disabled, true, `${id} while starting`);

      await answer(page, "game_folder", "/games/zelvora");
      await page.waitForFunction(() => !document.getElementById("recheck").disabled);
      await settle(page);
      shown = await view(page);
      assert.equal(shown.phase, en.available);
      assert.equal(shown.transfer.disabled, false);
      assert.ok(!(await commands(page)).includes("check_game"), "the record of the end is kept, not checked again");
    }));

  it("is followed from its records to the record of its end, under the busy guard", () =>
    withRefusedQuickCheck({}, async ({ page }) => {
      await emitOfEarlierPage(page, downloading());
      let shown = await view(page);
      assert.equal(shown.phase, en.downloading);
      assert.equal(shown.percentage, "25%");
      assert.equal(shown.message, null, "the refused quick check's message leaves");
      assert.deepEqual(shown["stop-files"], { text: en.stopUpdate, hidden: false, disabled: false });
      for (const id of ["recheck", "folder", "play", "transfer"]) assert.equal(shown[id].disabled, true, id);
      assert.equal(shown.source.disabled, false);

      await emitOfEarlierPage(page, available({ phase: "cleaning", done_files: 4, done_bytes: 4096 }));
      assert.equal((await view(page)).phase, en.cleaning);

      await emitOfEarlierPage(page, patchState({ phase: "ready", total_files: 10, installed: true, sources: ["ZELVORA", "Mirror"] }));
      shown = await view(page);
      assert.equal(shown.phase, en.ready);
      assert.equal(shown.percentage, "100%");
      assert.equal(shown.play.disabled, false);
      assert.equal(shown.recheck.disabled, false);
      assert.equal(shown["stop-files"].hidden, true);
      assert.equal(shown.message, null);

      // The page runs its own commands again, and their records are its own.
      await page.click("#recheck");
      await waitForCall(page, "check_game");
      assert.deepEqual((await callsOf(page, "check_game")).at(-1), { latest: false });
      await answer(page, "check_game", patchState({ phase: "ready", total_files: 10 }));
      assert.equal((await view(page)).phase, en.ready);
    }));

  it("can be stopped: records are dropped while the stop is pending, the end shows 'cancelled'", () =>
    withRefusedQuickCheck({ answers: { stop_files: "manual" } }, async ({ page }) => {
      await emitOfEarlierPage(page, patchState({ phase: "checking", files_to_check: 8, checked_files: 2 }));
      let shown = await view(page);
      assert.equal(shown.phase, en.checking);
      assert.deepEqual(shown["stop-files"], { text: en.stopCheck, hidden: false, disabled: false });
      await page.click("#stop-files");
      await waitForCall(page, "stop_files");
      await answer(page, "stop_files", true);
      await emitOfEarlierPage(page, patchState({ phase: "checking", files_to_check: 8, checked_files: 6 }));
      assert.equal((await view(page)).percentage, "25%", "the record after the stop is dropped");

      await emitOfEarlierPage(page, { phase: "cancelled" });
      shown = await view(page);
      assert.equal(shown.phase, en.cancelled);
      assert.equal(shown.message, null);
      assert.equal(shown["stop-files"].hidden, true);
      assert.equal(shown.recheck.disabled, false);
    }));

  it("a failed end shows the error phase and the failure's text, translated when it is a phrase", () =>
    withRefusedQuickCheck({}, async ({ page }) => {
      await emitOfEarlierPage(page, downloading({ slow: true }));
      assert.equal((await view(page)).message, en.slow);
      await emitOfEarlierPage(page, { phase: "error", error: "ZELVORA_CLOSE_GAME" });
      const shown = await view(page);
      assert.equal(shown.phase, en.error);
      assert.equal(shown.message, en.ZELVORA_CLOSE_GAME);
      assert.equal(shown.switch.hidden, true, "the stopped download is no longer slow");
      assert.equal(shown.recheck.disabled, false);
      assert.equal(shown["stop-files"].hidden, true);
    }));

  it("whose end comes before any of its records still leaves the page in that end's state", () =>
    withRefusedQuickCheck({}, async ({ page }) => {
      await emitOfEarlierPage(page, patchState({ phase: "available", total_files: 10, needed_files: 2, total_bytes: 2048 }));
      const shown = await view(page);
      assert.equal(shown.phase, en.available);
      assert.equal(shown.transfer.disabled, false);
      assert.equal(shown.message, null);
      assert.equal(shown.recheck.disabled, false);
    }));

  it("is not followed while the page's own command runs: that command's records and answer decide", () =>
    withAvailable({}, async ({ page }) => {
      await page.click("#transfer");
      await waitForCall(page, "update_game");
      await emitOfEarlierPage(page, downloading());
      await fail(page, "update_game", "Не вдалося завантажити файл.");
      const shown = await view(page);
      assert.equal(shown.phase, en.error);
      assert.equal(shown.message, "Не вдалося завантажити файл.");
      assert.equal(shown["stop-files"].hidden, true);
    }));
});
