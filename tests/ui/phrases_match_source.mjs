// The page's phrases equal those of the phrase source, key for key and byte for byte. The
// source lies in the shared documents beside the clone (../shared); without them the check is
// skipped (exit 77). An argument names another source file.

import { readFileSync } from "node:fs";

import { PAGE_SCRIPT, extractPhrases, findPhraseSource, readPagePhrases } from "../../scripts/lib/phrases.mjs";

const source = process.argv[2] ?? findPhraseSource();
if (!source) {
  console.log("skipped: no phrase source (the shared documents are not beside the clone at ../shared)");
  process.exit(77);
}
const expected = extractPhrases(readFileSync(source, "utf8"));
const actual = readPagePhrases(readFileSync(PAGE_SCRIPT, "utf8"));

const faults = [];
for (const code of Object.keys(expected)) {
  const want = Object.keys(expected[code]);
  const have = Object.keys(actual[code] ?? {});
  if (JSON.stringify(want) !== JSON.stringify(have)) faults.push(`${code}: keys or their order differ`);
  for (const key of want) {
    if (actual[code]?.[key] !== expected[code][key]) {
      faults.push(`${code}.${key}: page has ${JSON.stringify(actual[code]?.[key])}, source ${JSON.stringify(expected[code][key])}`);
    }
  }
}
if (JSON.stringify(Object.keys(actual)) !== JSON.stringify(Object.keys(expected))) faults.push("languages differ");

if (faults.length) {
  console.log(`the page's phrases differ from ${source} (run scripts/extract-phrases):\n  ${faults.join("\n  ")}`);
  process.exit(1);
}
console.log(`the page's ${Object.keys(expected.uk).length} phrases in ${Object.keys(expected).length} languages equal the phrase source`);
