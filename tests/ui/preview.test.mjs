// The page on its own: design preview without the bridge, the markup before the script runs,
// the layout at the window's size and narrower, reduced motion, the content-security policy,
// and hostile texts from the native side.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

import { REPO_ROOT } from "../../scripts/lib/phrases.mjs";

import {
  answer, emit, fail, pageEnvironment, patchState, phrases, settle, stopSceneVideo, view, waitForCall, waitForScenePlaying,
} from "./support/page_harness.mjs";

const env = pageEnvironment({ after, before });

describe("design preview (no bridge)", () => {
  it("shows everything, sends nothing, and opens site pages itself", () => env.withPage({ native: false }, async ({ page }) => {
    const shown = await view(page);
    assert.equal(shown.message, phrases.en.preview);
    for (const id of ["folder", "recheck", "play", "transfer", "launcher-update"]) assert.equal(shown[id].disabled, true, id);
    assert.equal(shown.phase, phrases.en.idle);

    await page.click("[data-site=register]");
    await page.click("[data-site=support]");
    await settle(page);
    const { server } = env;
    assert.deepEqual(await page.evaluate(() => window.__opened), [
      [`${server.site_origin}/register`, "_blank", "noopener,noreferrer"],
      [`${server.site_origin}/dashboard/support`, "_blank", "noopener,noreferrer"],
    ]);
  }));

  it("the window buttons do nothing: nothing sent or opened, nothing changed, nothing thrown", () =>
    env.withPage({ native: false }, async ({ page }) => {
      const before = await view(page);
      const address = page.url();
      await page.click("#minimize");
      await page.click("#close");
      await settle(page);
      assert.deepEqual(await page.evaluate(() => ({ sent: window.__sent, opened: window.__opened })), { sent: [], opened: [] });
      assert.deepEqual(await view(page), before);
      assert.equal(page.url(), address);
      assert.equal(page.isClosed(), false);
    }));
});

describe("markup", () => {
  it("before the script runs: Ukrainian texts, dashes, 0% and the controls' first states", () =>
    env.withPage({ javaScript: false }, async ({ page }) => {
      const shown = await view(page);
      assert.equal(await page.getAttribute("html", "lang"), "uk");
      assert.equal(shown.phase, phrases.uk.idle);
      assert.equal(shown.percentage, "0%");
      for (const id of ["total", "needed", "state", "speed", "remaining", "online", "accounts", "characters", "week"]) {
        assert.equal(shown[id], "—", id);
      }
      assert.equal(await page.textContent("[data-text=online]"), "Онлайн");
      for (const id of ["play", "transfer", "launcher-update"]) assert.equal(shown[id].disabled, true, id);
      for (const id of ["folder", "recheck"]) assert.equal(shown[id].disabled, false, id);
      for (const id of ["stop-files", "source-control", "switch"]) assert.equal(shown[id].hidden, true, id);
      assert.equal(shown.message, null);
      assert.equal(await page.textContent("#minimize"), "\u2212");
      assert.equal(await page.textContent("#close"), "\u00d7");
      assert.equal(await page.getAttribute("header.top", "data-zelvora-drag-region"), "");
      const video = await page.$eval("#scene-video", (v) =>
        [v.muted, v.loop, v.autoplay, v.preload, v.getAttribute("poster"), v.getAttribute("aria-hidden"), v.querySelector("source").getAttribute("src")]);
      assert.deepEqual(video, [true, true, false, "none", "art/cinema-siege.webp", "true", "art/launcher-background.mp4"]);
      assert.equal(await page.$$eval("[data-site]", (elements) => elements.length), 6);
    }));
});

describe("layout", () => {
  const columns = (page, selector) => page.$eval(selector, (e) => getComputedStyle(e).gridTemplateColumns.split(" ").length);

  it("in the 1024×768 window: four statistics, five metrics, the path shown, the source at the right end", () =>
    env.withPage({}, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "available", needed_files: 1, sources: ["A", "B"] }));
      assert.equal(await columns(page, ".server-stats"), 4);
      assert.equal(await columns(page, ".metrics"), 5);
      assert.equal(await page.isVisible("#path"), true);
      const [label, row] = await page.$$eval(["#source-control", ".update-actions"].join(","), (elements) =>
        elements.map((e) => e.getBoundingClientRect().right));
      assert.ok(Math.abs(label - row) < 1 + 0.9 * 14, `the source label ends at ${label}, its row at ${row}`);
      assert.deepEqual(await page.evaluate(() => [innerWidth, innerHeight, document.documentElement.scrollHeight <= innerHeight]), [1024, 768, true]);
    }));

  it("at 700 px the path goes; at 500 px statistics and metrics take two columns", () =>
    env.withPage({ viewport: { width: 700, height: 768 } }, async ({ page }) => {
      await waitForCall(page, "check_game");
      assert.equal(await page.isVisible("#path"), false);
      assert.equal(await columns(page, ".server-stats"), 4);
      await page.setViewportSize({ width: 500, height: 768 });
      assert.equal(await columns(page, ".server-stats"), 2);
      assert.equal(await columns(page, ".metrics"), 2);
    }));

  // The narrow-width rules, each sampled on both sides of its edge: a rule with max-width N
  // holds at N px and no longer at N + 1 px.
  const NARROW_RULES = [
    { maxWidth: 730, shows: "the path hidden, the source label no longer pushed right" },
    { maxWidth: 510, shows: "statistics and metrics in two columns" },
  ];
  const expectedAt = (width) => ({
    pathShown: width > 730,
    sourcePushed: width > 730,
    statsColumns: width > 510 ? 4 : 2,
    metricsColumns: width > 510 ? 5 : 2,
  });

  it("the style sheet's width rules are the ones sampled below", () => {
    const css = readFileSync(join(REPO_ROOT, "ui", "updater.css"), "utf8");
    const edges = [...css.matchAll(/\((min|max)-width\s*:\s*([\d.]+)px\s*\)/g)].map((m) => `${m[1]}-width ${m[2]}`);
    assert.deepEqual(edges.sort(), NARROW_RULES.map((rule) => `max-width ${rule.maxWidth}`).sort(),
      "a width rule was added or changed: sample its edges here");
  });

  // The empty space left of the source label beyond the actions row's gap: the margin that
  // pushes it to the far right of its line, 0 when it is not pushed.
  const spaceBeforeSource = (page) => page.$eval("#source-control", (label) => {
    const row = label.parentElement;
    const box = label.getBoundingClientRect();
    const sameLine = [...row.children]
      .filter((e) => e !== label && e.getClientRects().length > 0 &&
        (e.compareDocumentPosition(label) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0)
      .map((e) => e.getBoundingClientRect())
      .filter((r) => r.top < box.bottom && r.bottom > box.top);
    const start = sameLine.length > 0
      ? Math.max(...sameLine.map((r) => r.right)) + parseFloat(getComputedStyle(row).columnGap)
      : row.getBoundingClientRect().left;
    return box.left - start;
  });

  for (const rule of NARROW_RULES) {
    for (const width of [rule.maxWidth + 1, rule.maxWidth]) {
      it(`at ${width} px (${width > rule.maxWidth ? "above" : "at"} the edge of: ${rule.shows})`, () =>
        env.withPage({ viewport: { width, height: 768 } }, async ({ page }) => {
          await answer(page, "check_game", patchState({ phase: "available", needed_files: 1, sources: ["ZELVORA", "Mirror"] }));
          assert.equal(await page.evaluate(() => innerWidth), width);
          const expected = expectedAt(width);
          const space = await spaceBeforeSource(page);
          assert.deepEqual({
            pathShown: await page.isVisible("#path"),
            sourcePushed: space > 1,
            statsColumns: await columns(page, ".server-stats"),
            metricsColumns: await columns(page, ".metrics"),
          }, expected, `space before the source label: ${space}px`);
          if (!expected.sourcePushed) assert.ok(Math.abs(space) < 1, `the source label keeps ${space}px before it`);
        }));
    }
  }

  it("the hidden attribute wins over a class's display", () => env.withPage({}, async ({ page }) => {
    await waitForCall(page, "check_game");
    for (const id of ["source-control", "switch", "message"]) {
      assert.equal(await page.$eval(`#${id}`, (e) => getComputedStyle(e).display), "none", id);
    }
  }));
});

describe("motion", () => {
  // The picture under the video: [visibility, animation, its play state].
  const picture = (page) => page.evaluate(() => {
    const style = getComputedStyle(document.body, "::before");
    return [style.visibility, style.animationName, style.animationPlayState];
  });
  const DRAWN_AND_MOVING = ["visible", "scene-motion", "running"];
  const HIDDEN_AND_STILL = ["hidden", "scene-motion", "paused"];

  it("moves the background and pulses an offered launcher update", () =>
    env.withPage({ answers: { check_launcher: { ok: "0.3.0" } } }, async ({ page }) => {
      await answer(page, "check_game", null);
      assert.equal(await page.evaluate(() => getComputedStyle(document.body, "::before").animationName), "scene-motion");
      // The glow pulses on the button's own layer: a 13px glow and the light border, faded in and out.
      const glow = await page.$eval("#launcher-update", (e) => {
        const style = getComputedStyle(e, "::after");
        return [style.animationName, style.boxShadow, style.borderTopColor];
      });
      assert.deepEqual(glow, ["update-pulse", "rgba(255, 184, 66, 0.75) 0px 0px 13px 0px", "rgb(255, 240, 165)"]);
      assert.equal(await page.$eval("#scene-video", (v) => v.preload === "none" && !v.paused), true, "the video was started");
    }));

  it("plays the video on from its start once it has reached its end", () => env.withPage({}, async ({ page }) => {
    await waitForCall(page, "check_game");
    await page.waitForFunction(() => {
      const v = document.getElementById("scene-video");
      return !v.paused && v.currentTime > 0 && Number.isFinite(v.duration);
    }, null, { timeout: 60000 });
    // Put it half a second before its end rather than watch it whole; from there its own time
    // must jump back to the start and run on.
    await page.$eval("#scene-video", (v) => {
      window.__videoTimes = { wrapped: false, playsOn: false };
      let last = v.duration;
      v.addEventListener("timeupdate", () => {
        if (v.currentTime + 1 < last) window.__videoTimes.wrapped = true;
        else if (window.__videoTimes.wrapped && v.currentTime > 0.5 && !v.paused) window.__videoTimes.playsOn = true;
        last = v.currentTime;
      });
      v.currentTime = v.duration - 0.5;
    });
    await page.waitForFunction(() => window.__videoTimes.playsOn, null, { timeout: 60000 });
  }));

  it("the video shows once it plays, over a picture neither drawn nor moved", () => env.withPage({}, async ({ page }) => {
    await waitForCall(page, "check_game");
    const video = () => page.$eval("#scene-video", (v) =>
      ({ playing: v.getAttribute("data-playing"), opacity: getComputedStyle(v).opacity }));
    await waitForScenePlaying(page);
    // Its frames move too: it really plays.
    await page.waitForFunction(() => {
      const v = document.getElementById("scene-video");
      return !v.paused && v.currentTime > 0;
    }, null, { timeout: 120000 });
    assert.deepEqual(await video(), { playing: "true", opacity: "1" });
    assert.deepEqual(await picture(page), HIDDEN_AND_STILL);
  }));

  it("with reduced motion: nothing animates, the video stays stopped and unseen", () =>
    env.withPage({ reducedMotion: "reduce", answers: { check_launcher: { ok: "0.3.0" } } }, async ({ page }) => {
      await answer(page, "check_game", null);
      assert.equal(await page.evaluate(() => getComputedStyle(document.body, "::before").animationName), "none");
      const button = await page.$eval("#launcher-update", (e) => {
        const glow = getComputedStyle(e, "::after");
        return [glow.animationName, glow.opacity, getComputedStyle(e).backgroundColor, e.dataset.available];
      });
      assert.deepEqual(button, ["none", "0", "rgb(80, 51, 23)", "true"]);
      const video = await page.$eval("#scene-video", (v) => [v.paused, v.hasAttribute("data-playing"), getComputedStyle(v).opacity]);
      assert.deepEqual(video, [true, false, "0"]);
    }));

  it("the picture under the playing video is neither drawn nor moved, and moves on when it stops", () =>
    env.withPage({}, async ({ page }) => {
      await waitForCall(page, "check_game");
      // The test marks the video playing and not; the real one is stopped first, so that its own
      // "playing" cannot mark it in between. It may have marked it already: start unmarked.
      await stopSceneVideo(page);
      const mark = (playing) => page.$eval("#scene-video", (v, on) => {
        if (on) v.setAttribute("data-playing", "true");
        else v.removeAttribute("data-playing");
      }, playing);
      await mark(false);
      assert.deepEqual(await picture(page), DRAWN_AND_MOVING);
      await mark(true);
      assert.deepEqual(await picture(page), HIDDEN_AND_STILL);
      await mark(false);
      assert.deepEqual(await picture(page), DRAWN_AND_MOVING);
    }));

  it("turning reduced motion on stops and hides a playing video", () => env.withPage({}, async ({ page }) => {
    await waitForCall(page, "check_game");
    await waitForScenePlaying(page);
    const pauses = await page.evaluate(() => window.__mediaEvents.pause);
    await page.emulateMedia({ reducedMotion: "reduce" });
    await page.waitForFunction(() => document.getElementById("scene-video").paused);
    // Its own "pause" event: a "playing" queued before the stop has been dispatched by then.
    await page.waitForFunction((before) => window.__mediaEvents.pause > before, pauses);
    const video = await page.$eval("#scene-video", (v) => [v.paused, v.hasAttribute("data-playing"), getComputedStyle(v).opacity]);
    assert.deepEqual(video, [true, false, "0"]);
  }));
});

describe("content-security policy", () => {
  it("refuses an injected inline script, inline style and a foreign picture; the page script runs", () =>
    env.withPage({}, async ({ page }) => {
      await waitForCall(page, "check_game");
      const outcome = await page.evaluate(async () => {
        const violations = [];
        document.addEventListener("securitypolicyviolation", (event) => violations.push(event.violatedDirective));
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true;";
        document.body.append(script);
        const style = document.createElement("div");
        style.setAttribute("style", "width: 123px");
        document.body.append(style);
        const picture = new Image();
        const pictureLoaded = new Promise((resolve) => { picture.onload = () => resolve("load"); picture.onerror = () => resolve("error"); });
        picture.src = "http://127.0.0.2:9/foreign.png";
        const dataPicture = new Image();
        const dataLoaded = new Promise((resolve) => { dataPicture.onload = () => resolve("load"); dataPicture.onerror = () => resolve("error"); });
        dataPicture.src = "data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==";
        const pictures = [await pictureLoaded, await dataLoaded];
        await new Promise((resolve) => setTimeout(resolve, 50));
        return { ran: window.__inlineRan === true, width: style.getBoundingClientRect().width === 123, pictures, violations };
      });
      assert.equal(outcome.ran, false);
      assert.equal(outcome.width, false);
      assert.ok(outcome.violations.some((d) => d.startsWith("script-src")), outcome.violations.join());
      assert.ok(outcome.violations.some((d) => d.startsWith("style-src")), outcome.violations.join());
      assert.ok(outcome.violations.includes("img-src"), outcome.violations.join());
      assert.deepEqual(outcome.pictures, ["error", "load"], "a foreign picture is refused, a data URL shown");
      assert.notEqual(await page.textContent("#phase"), "Файли ще не перевірено", "the page script itself ran");
    }));
});

describe("hostile texts from the native side", () => {
  const hostile = '<img src=x onerror="window.__pwned=1"><b>bold</b>';

  it("error texts, source names and the folder path are shown as text", () =>
    env.withPage({ answers: { game_folder: { ok: hostile }, check_launcher: { ok: `<i>${hostile}</i>` } } }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "available", needed_files: 1, sources: [hostile, "__proto__"] }));
      await page.click("#transfer");
      await waitForCall(page, "update_game");
      await emit(page, patchState({ phase: "downloading", needed_files: 1, sources: [hostile, "constructor"], slow: true }));
      await fail(page, "update_game", hostile);
      const shown = await view(page);
      assert.equal(shown.message, hostile);
      assert.equal(shown.path, hostile);
      assert.equal(shown["launcher-update"].text, `${phrases.en.launcherUpdate} · <i>${hostile}</i>`);
      assert.deepEqual(await page.$$eval("#source option", (options) => options.map((o) => o.text)), [hostile, "constructor"]);
      assert.equal(await page.evaluate(() => document.querySelectorAll("main img, main b, main i").length), 1, "only the logo");
      await settle(page);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
    }));

  it("error texts that name no phrase of the page's own are shown as sent", () => env.withPage({}, async ({ page }) => {
    await answer(page, "check_game", patchState({ phase: "ready" }));
    for (const text of ["__proto__", "constructor", "toString", "hasOwnProperty"]) {
      await page.click("#recheck");
      await fail(page, "check_game", text);
      assert.equal((await view(page)).message, text);
    }
  }));

  it("a record that is no object, or whose sources are no list, leaves a drawable state", () => env.withPage({}, async ({ page }) => {
    await waitForCall(page, "check_game");
    await emit(page, patchState({ phase: "downloading", sources: "ZELVORA" }));
    assert.equal((await view(page))["source-control"].hidden, true);
    await emit(page, null);
    assert.equal((await view(page)).phase, phrases.en.idle);
    await emit(page, [1, 2]);
    assert.equal((await view(page)).phase, phrases.en.idle);
  }));
});
