// Puts the demo site's whole client into a game folder, with the verified-hash cache that a
// finished update leaves, so the launcher's quick check at start-up answers "ready" as it does
// for a player whose game is up to date.
//
//   node install_demo_client.mjs SITE_ORIGIN CA_FILE GAME_FOLDER

import { mkdir, readFile, writeFile } from "node:fs/promises";
import { get } from "node:https";
import { dirname, join } from "node:path";

const [origin, caFile, folder] = process.argv.slice(2);
if (!folder) {
  console.error("usage: node install_demo_client.mjs SITE_ORIGIN CA_FILE GAME_FOLDER");
  process.exit(2);
}
const ca = await readFile(caFile);

function fetchBytes(url) {
  return new Promise((resolve, reject) => {
    get(url, { ca }, (response) => {
      if (response.statusCode !== 200) {
        response.resume();
        reject(new Error(`${url}: HTTP ${response.statusCode}`));
        return;
      }
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve(Buffer.concat(chunks)));
      response.on("error", reject);
    }).on("error", reject);
  });
}

const updater = `${origin}/updater/`;
const catalogue = JSON.parse((await fetchBytes(`${updater}manifest.json`)).toString("utf8"));
for (const entry of catalogue.files) {
  const target = join(folder, ...entry.path.split("/"));
  await mkdir(dirname(target), { recursive: true });
  await writeFile(target, await fetchBytes(`${updater}objects/${entry.sha256}`));
}
const cache = catalogue.files.map(({ path, size, sha256 }) => ({ path, size, sha256 }));
await writeFile(join(folder, ".zelvora-verified-v1.bak"), JSON.stringify(cache));
console.log(`${catalogue.files.length} files in ${folder}`);
