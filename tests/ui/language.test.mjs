// The page's language: the choice at load, switching, and what is stored.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { answer, fail, pageEnvironment, patchState, phrases, settle } from "./support/page_harness.mjs";

const env = pageEnvironment({ after, before });
const STORAGE_KEY = "zelvora-updater-language";

const currentLanguage = (page) => page.evaluate(() => document.documentElement.lang);

describe("language at load", () => {
  const cases = [
    ["a stored code wins over the preferred language", { storedLanguage: "ru", locale: "en-US" }, "ru"],
    ["a stored de gives English; the preferred language is not asked", { storedLanguage: "de", locale: "uk-UA" }, "en"],
    ["an empty stored text counts as none", { storedLanguage: "", locale: "ru-RU" }, "ru"],
    ["no stored code: ru-RU gives Russian", { locale: "ru-RU" }, "ru"],
    ["no stored code: uk-UA gives Ukrainian", { locale: "uk-UA" }, "uk"],
    ["no stored code: be-BY gives English", { locale: "be-BY" }, "en"],
    ["no stored code: en-GB gives English", { locale: "en-GB" }, "en"],
  ];
  for (const [name, options, expected] of cases) {
    it(name, () => env.withPage(options, async ({ page }) => {
      assert.equal(await currentLanguage(page), expected);
      assert.equal(await page.inputValue("#language"), expected);
      assert.equal(await page.textContent("#updates-title"), phrases[expected].updates);
      assert.equal(await page.textContent("[data-text=online]"), phrases[expected].online);
    }));
  }

  it("the choice is stored only when the player changes it", () => env.withPage({ locale: "ru-RU" }, async ({ page }) => {
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY), null);
    await page.selectOption("#language", "en");
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY), "en");
    await page.reload();
    assert.equal(await currentLanguage(page), "en", "the stored choice outlives the page");
  }));
});

describe("switching the language", () => {
  const ukrainianOnly = /[іїєґІЇЄҐ]/;

  for (const [from, to] of [["uk", "en"], ["uk", "ru"], ["en", "uk"]]) {
    it(`${from} → ${to} replaces every text the page set`, () => env.withPage({ locale: from }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "available", needed_files: 1, total_bytes: 1024, installed: true }));
      await page.selectOption("#language", to);
      await settle(page);
      const t = phrases[to];
      const texts = await page.evaluate(() =>
        [...document.querySelectorAll("[data-text]")].map((element) => [element.dataset.text, element.textContent]));
      assert.equal(texts.length, 23);
      for (const [key, text] of texts) {
        // The launcher-update button may carry a version after its phrase.
        assert.equal(text, t[key], key);
      }
      assert.equal(await page.getAttribute("#minimize", "aria-label"), t.minimize);
      assert.equal(await page.getAttribute("#close", "aria-label"), t.close);
      assert.equal(await page.textContent("#phase"), t.available);
      assert.equal(await page.textContent("#state"), t.available);
      assert.equal(await page.textContent("#transfer"), t.update);
      assert.equal(await page.textContent("#message"), t.patchAvailable);
      assert.equal(await currentLanguage(page), to);
      if (to !== "uk") assert.doesNotMatch(await page.evaluate(() => document.body.innerText), ukrainianOnly);
    }));
  }

  it("the select shows UA, RU and EN in every language", () => env.withPage({ locale: "ru-RU" }, async ({ page }) => {
    for (const code of ["ru", "en", "uk"]) {
      await page.selectOption("#language", code);
      assert.deepEqual(await page.$$eval("#language option", (options) => options.map((o) => [o.value, o.textContent])),
        [["uk", "UA"], ["ru", "RU"], ["en", "EN"]]);
    }
  }));

  it("a native sentence stays as sent in every language; the sentinel is translated", () =>
    env.withPage({ locale: "en-US" }, async ({ page }) => {
      await answer(page, "check_game", patchState({ phase: "available", needed_files: 1 }));
      await page.click("#transfer");
      await fail(page, "update_game", "ZELVORA_CLOSE_GAME");
      assert.equal(await page.textContent("#message"), "Close all game windows and start the update again.");
      await page.selectOption("#language", "uk");
      assert.equal(await page.textContent("#message"), phrases.uk.ZELVORA_CLOSE_GAME);

      await page.click("#transfer");
      await fail(page, "update_game", "Джерело недоступне.");
      for (const code of ["uk", "ru", "en"]) {
        await page.selectOption("#language", code);
        assert.equal(await page.textContent("#message"), "Джерело недоступне.");
      }
    }));
});
