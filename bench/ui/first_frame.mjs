// How long the page takes, in Debian's Chromium, from the start of its load to the first
// frame drawn with the quick check's answer, when the native side answers at once. With the
// native quick check's own time (scripts/bench check) this gives the player's wait.
//
//   ZELVORA_PAGE_SERVER=build/page_server node bench/ui/first_frame.mjs [RUNS]

import { launchBrowser, openPage, phrases, patchState, startPageServer } from "../../tests/ui/support/page_harness.mjs";

const runs = Number(process.argv[2] ?? 15);
const server = await startPageServer();
const browser = await launchBrowser();

// Notes, inside the page, the first frame after the phase line shows `text`.
function watchPhase(text) {
  window.__frames = {};
  const observer = new MutationObserver(() => {
    const phase = document.getElementById("phase");
    if (!phase || phase.textContent !== text || window.__frames.answered) return;
    window.__frames.answered = performance.now();
    requestAnimationFrame(() => requestAnimationFrame(() => { window.__frames.drawn = performance.now(); }));
    observer.disconnect();
  });
  observer.observe(document, { subtree: true, childList: true, characterData: true });
}

const figures = { domContentLoaded: [], firstPaint: [], answerDrawn: [] };
try {
  for (let run = 0; run < runs + 1; run++) {
    const answers = { check_game: { ok: patchState({ phase: "ready", total_files: 4200 }) } };
    const opened = await openPage(browser, server, { answers, prepare: (page) => page.addInitScript(watchPhase, phrases.en.ready) });
    const { page } = opened;
    await page.waitForFunction(() => window.__frames.drawn !== undefined, null, { timeout: 30000 });
    const measured = await page.evaluate(() => ({
      domContentLoaded: performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd,
      firstPaint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN,
      answerDrawn: window.__frames.drawn,
    }));
    await opened.close();
    if (run === 0) continue;  // the first load warms the browser's caches
    for (const [name, value] of Object.entries(measured)) figures[name].push(value);
  }
} finally {
  await browser.close();
  await server.close();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const [name, all] of Object.entries(figures)) {
  const values = all.filter(Number.isFinite);
  if (values.length === 0) continue;
  console.log(`${name.padEnd(16)} median ${median(values).toFixed(1)} ms, min ${Math.min(...values).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms (${values.length} runs)`);
}
