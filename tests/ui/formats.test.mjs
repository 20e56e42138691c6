// The numbers the page draws from a progress record: percentage, counts, byte amounts, speed
// and remaining time, each in the page's language.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { emit, pageEnvironment, patchState, phrases, view, waitForCall } from "./support/page_harness.mjs";

const env = pageEnvironment({ after, before });
const MiB = 1048576;
const GiB = 1073741824;

// [name, record fields, expected view fields]; phases keep the quick check running, so every
// record arrives as an event.
const english = [
  ["512 bytes a second read 0.5 KiB", { phase: "downloading", bytes_per_second: 512 }, { speed: "0.5 KiB/s" }],
  ["under 1 KiB still in KiB", { phase: "downloading", bytes_per_second: 1 }, { speed: "0 KiB/s" }],
  ["1 MiB", { phase: "downloading", bytes_per_second: MiB }, { speed: "1 MiB/s" }],
  ["1.5 GiB", { phase: "downloading", bytes_per_second: 1.5 * GiB }, { speed: "1.5 GiB/s" }],
  ["a speed of 0", { phase: "downloading", bytes_per_second: 0 }, { speed: "—" }],
  ["59 s in seconds", { phase: "downloading", total_bytes: MiB, remaining_seconds: 59 }, { remaining: "1 MiB · 59 sec" }],
  ["60 s is 1 min", { phase: "downloading", total_bytes: MiB, remaining_seconds: 60 }, { remaining: "1 MiB · 1 min" }],
  ["61 s is 2 min, rounded up", { phase: "downloading", total_bytes: MiB, remaining_seconds: 61 }, { remaining: "1 MiB · 2 min" }],
  ["no time, the amount alone", { phase: "available", total_bytes: 1.5 * GiB, done_bytes: 0 }, { remaining: "1.5 GiB" }],
  ["the amount never below 0", { phase: "downloading", total_bytes: 10, done_bytes: 50 }, { remaining: "0 KiB" }],
  ["no amount outside downloads", { phase: "cancelled", total_bytes: MiB, remaining_seconds: 30 }, { remaining: "—" }],
  ["ready is 100% whatever the counts", { phase: "ready", total_bytes: 10, done_bytes: 1 }, { percentage: "100%", progress: 100 }],
  ["launched is 100%", { phase: "launched", needed_files: 5 }, { percentage: "100%", progress: 100 }],
  ["a check by files checked", { phase: "checking", files_to_check: 4, checked_files: 1, total_bytes: 100 }, { percentage: "25%" }],
  ["an update by bytes", { phase: "downloading", total_bytes: 200, done_bytes: 50, needed_files: 2, done_files: 2 }, { percentage: "25%" }],
  ["then by files", { phase: "cleaning", needed_files: 4, done_files: 1 }, { percentage: "25%" }],
  ["files done absent count as 0", { phase: "cleaning", needed_files: 4, done_files: undefined }, { percentage: "0%" }],
  ["rounded text, exact bar", { phase: "downloading", total_bytes: 3, done_bytes: 1 }, { percentage: "33%", progress: 100 / 3 }],
  ["no counts: 0%", { phase: "available" }, { percentage: "0%", progress: 0 }],
  ["needed never below 0", { phase: "downloading", needed_files: 2, done_files: 5 }, { needed: "0" }],
  ["needed less done", { phase: "downloading", needed_files: 12, done_files: 5 }, { needed: "7" }],
  ["absent counts read —", { phase: "available", total_files: undefined, needed_files: undefined }, { total: "—", needed: "—" }],
  ["grouped total", { phase: "ready", total_files: 12345 }, { total: "12,345" }],
  ["an unknown phase reads as an error", { phase: "exploded" }, { phase: phrases.en.error, state: phrases.en.error }],
  ["a phase named like another phrase reads as an error", { phase: "ZELVORA_CLOSE_GAME" }, { phase: phrases.en.error }],
];

const otherLanguages = [
  ["uk", "1.5 GiB with a comma", { phase: "available", total_bytes: 1.5 * GiB }, { remaining: "1,5 GiB" }],
  ["uk", "grouping with a no-break space", { phase: "ready", total_files: 12345 }, { total: "12\u00a0345" }],
  ["uk", "minutes", { phase: "downloading", total_bytes: MiB, remaining_seconds: 61 }, { remaining: "1 MiB · 2 хв" }],
  ["ru", "seconds", { phase: "downloading", total_bytes: 512, remaining_seconds: 59 }, { remaining: "0,5 KiB · 59 с" }],
  ["ru", "the check's own phase text", { phase: "checking" }, { phase: phrases.ru.quickChecking }],
];

async function runTable(locale, rows) {
  await env.withPage({ locale }, async ({ page }) => {
    await waitForCall(page, "check_game");
    for (const [name, fields, expected] of rows) {
      await emit(page, patchState({ total_files: 0, needed_files: 0, ...fields }));
      const shown = await view(page);
      for (const [field, value] of Object.entries(expected)) {
        if (field === "progress") assert.ok(Math.abs(shown.progress - value) < 1e-9, `${name}: progress ${shown.progress}`);
        else assert.equal(shown[field], value, `${name}: ${field}`);
      }
    }
  });
}

describe("formats", () => {
  it("English", () => runTable("en-US", english));
  for (const code of ["uk", "ru"]) {
    it(code, () => runTable(code, otherLanguages.filter((row) => row[0] === code).map((row) => row.slice(1))));
  }
});
