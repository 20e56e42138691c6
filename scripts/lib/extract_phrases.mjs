// The command behind scripts/extract-phrases.

import { readFileSync, writeFileSync } from "node:fs";
import { PAGE_SCRIPT, extractPhrases, findPhraseSource, phraseFaults, withPhrases } from "./phrases.mjs";

const args = process.argv.slice(2);
const print = args[0] === "--print";
if (print) args.shift();
const source = args[0] ?? findPhraseSource();
if (!source) {
  console.error("extract-phrases: no phrase source found under ../shared; name it as an argument");
  process.exit(2);
}
const phrases = extractPhrases(readFileSync(source, "utf8"));
const faults = phraseFaults(phrases);
if (faults.length) {
  console.error(`extract-phrases: ${source}:\n  ${faults.join("\n  ")}`);
  process.exit(1);
}
if (print) {
  process.stdout.write(`${JSON.stringify(phrases, null, 2)}\n`);
} else {
  const script = readFileSync(PAGE_SCRIPT, "utf8");
  const updated = withPhrases(script, phrases);
  if (updated !== script) writeFileSync(PAGE_SCRIPT, updated);
  console.log(`extract-phrases: ${Object.keys(phrases.uk).length} keys in 3 languages ${updated === script ? "already in" : "written to"} ui/updater.js`);
}
