// Runs one page test file (node's test runner) once its tools are there: Debian's Chromium,
// playwright-core from npm and the page server program. Without them the test is skipped
// (exit 77) with a note on what is missing, except on CI, where that is a failure.

import { existsSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

const file = process.argv[2];
const missing = [];
if (!existsSync("/usr/bin/chromium")) missing.push("Debian's chromium (scripts/setup installs it)");
try {
  await import("playwright-core");
} catch {
  missing.push("playwright-core (scripts/setup runs npm ci)");
}
const server = process.env.ZELVORA_PAGE_SERVER;
if (!server || !existsSync(server)) missing.push("the page server program (ZELVORA_PAGE_SERVER)");

if (missing.length) {
  console.log(`page test skipped, missing: ${missing.join("; ")}`);
  process.exit(process.env.CI ? 1 : 77);
}
await import(pathToFileURL(resolve(file)).href);
