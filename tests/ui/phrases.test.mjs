// The page's phrase tables: their shape, the markup's keys, and the extraction that makes them.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, it } from "node:test";

import {
  PAGE_SCRIPT, REPO_ROOT, SENTINEL_KEY, extractPhrases, phraseFaults, readPagePhrases, withPhrases,
} from "../../scripts/lib/phrases.mjs";

const script = readFileSync(PAGE_SCRIPT, "utf8");
const phrases = readPagePhrases(script);
const markup = readFileSync(join(REPO_ROOT, "ui", "index.html"), "utf8");

describe("the page's phrase tables", () => {
  it("hold the same 46 keys in the same order in uk, ru and en, the sentinel first", () => {
    assert.deepEqual(phraseFaults(phrases), []);
    assert.equal(Object.keys(phrases.uk).length, 46);
    assert.equal(Object.keys(phrases.en)[0], SENTINEL_KEY);
  });

  it("are the generated block, untouched by hand", () => {
    assert.equal(withPhrases(script, phrases), script);
  });

  it("name every key the markup asks for", () => {
    const keys = [...markup.matchAll(/data-text="([^"]*)"/g)].map((match) => match[1]);
    assert.equal(keys.length, 23);
    for (const key of [...keys, "minimize", "close"]) assert.ok(Object.hasOwn(phrases.uk, key), key);
  });

  it("keep their texts plain: the ellipsis and ё where the page has them", () => {
    assert.equal(phrases.en.stopping, "Stopping\u2026");
    assert.equal(phrases.uk.launcherUpdating, "Оновлюється лаунчер\u2026");
    assert.equal(phrases.ru.idle, "Файлы ещё не проверены");
  });
});

describe("extracting phrase tables", () => {
  const table = (what, rows) => [
    `| key | ${what} | uk | ru | en |`,
    "|---|---|---|---|---|",
    ...rows,
    "",
  ].join("\n");

  it("takes every table, puts the sentinel first and keeps the order of the rest", () => {
    const source = [
      "Some prose with | a bar.",
      table("where", ['| `b` | a "quoted" place | "б" | "б-ru" | "b" |', '| `a` | x | "а" | "а-ru" | "a" |']),
      "More prose.",
      table("when", [`| \`${SENTINEL_KEY}\` | y | "закрийте" | "закройте" | "close" |`]),
    ].join("\n");
    const found = extractPhrases(source);
    assert.deepEqual(Object.keys(found), ["uk", "ru", "en"]);
    assert.deepEqual(Object.keys(found.ru), [SENTINEL_KEY, "b", "a"]);
    assert.equal(found.uk.b, "б");
    assert.equal(found.en[SENTINEL_KEY], "close");
  });

  it("refuses what it cannot read exactly", () => {
    const cases = [
      ["no table", "just prose"],
      ["a repeated key", table("where", ['| `a` | x | "1" | "2" | "3" |', '| `a` | y | "4" | "5" | "6" |'])],
      ["an unquoted text", table("where", ['| `a` | x | 1 | "2" | "3" |'])],
      ["a key without backticks", table("where", ['| a | x | "1" | "2" | "3" |'])],
      ["a short row", table("where", ['| `a` | "1" | "2" | "3" |'])],
      ["no separator row", "| key | where | uk | ru | en |\n| `a` | x | \"1\" | \"2\" | \"3\" |"],
    ];
    for (const [name, source] of cases) assert.throws(() => extractPhrases(source), Error, name);
  });
});
