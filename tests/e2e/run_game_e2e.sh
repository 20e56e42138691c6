#!/usr/bin/env bash
# End-to-end test of the game commands: the launcher, serving the game test page, against the
# local demo site. Runs under scripts/with-display; every run gets a fresh home folder.
#
#   run_game_e2e.sh E2E_LAUNCHER DEMO_SITE PAGE_FOLDER
#
# The page drives check_game, update_game (stopped once, then to its end), a repair after a
# file is damaged and launch_game through the bridge, and reports what it saw (see
# game_page/e2e.js). The demo site serves a stand-in game: a script that records where and how
# it was started.
set -uo pipefail

e2e_launcher=$1
demo_site=$2
page=$3

. "$(dirname "$0")/e2e_common.sh"
begin_e2e game-e2e
use_home "$work/home"

# The stand-in game: its folder and argument count, then a while alive so it counts as running.
write_stand_in_game "$work/l2.exe" 20

# The demo site on a free port. The catalogue's last file is held halfway until the page has
# stopped its first update, so the stop lands in the middle whatever the machine's speed; the
# page says so ("E2E-MARK update-stopped") and the test lets the file go.
. "$(dirname "$0")/demo_site_start.sh"
start_demo_site "$demo_site" "$work" --game "$work/l2.exe" --hold-objects "$work/hold"
last_file=$(curl -sf --max-time 60 --cacert "$work/pki/ca.pem" "https://127.0.0.1:$site_port/updater/manifest.json" |
  node -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).files.at(-1).path)')
hold_objects "$(object_digest "$last_file")"

page_port=$(free_port)
"$e2e_launcher" "$page" "$page_port" "https://127.0.0.1:$site_port" "$work/pki/ca.pem" \
  >"$work/page.out" 2>"$work/page.err" &
pid=$!
pids+=("$pid")

report=
for _ in $(seq 1800); do  # 90 s: a busy machine is slow
  [ -e "$work/hold" ] && grep -q '^E2E-MARK update-stopped$' "$work/page.out" && release_objects
  if grep -q '^E2E-REPORT ' "$work/page.out"; then
    report=$(grep -m1 '^E2E-REPORT ' "$work/page.out" | cut -d' ' -f2-)
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$report" ]; then
  echo "FAIL - the page reports"
  cat "$work/page.err"
  exit 1
fi
for _ in $(seq 1200); do [ -e "$ZELVORA_E2E_GAME_MARK" ] && break; sleep 0.05; done  # 60 s
read -r game_folder game_arguments game_pid < "$ZELVORA_E2E_GAME_MARK" 2>/dev/null
[ -n "${game_pid:-}" ] && pids+=("$game_pid")
game_started="${game_folder:-} ${game_arguments:-}"

node - "$report" "$game_started" <<'JS'
const [report, gameStarted] = [JSON.parse(process.argv[2]), process.argv[3]];
let failed = 0;
const check = (description, ok, got) => {
  console.log(`${ok ? "ok  " : "FAIL"} - ${description}${ok ? "" : ` (got ${JSON.stringify(got)})`}`);
  if (!ok) failed++;
};
const step = (name) => report.steps.find((s) => s.name === name) || {};
const events = (name) => report.events.filter((e) => e.step === name);
const phase = (name) => step(name).value && step(name).value.phase;
const nonDecreasing = (list, key) => list.every((e, i) => i === 0 || e[key] >= list[i - 1][key]);

check("no failure inside the page", report.failure === undefined, report.failure);
check("the game folder is the default one", typeof report.folder === "string" &&
  report.folder.endsWith("/com.zelvora.updater/game"), report.folder);
check("not installed at first", step("installed-before").value === false, step("installed-before"));
check("quick check of an empty folder answers null", step("quick-empty").value === null, step("quick-empty"));
const needed = phase("full-empty") === "available" ? step("full-empty").value.needed_files : 0;
check("full check of an empty folder finds every file", needed >= 50, step("full-empty"));

const stopped = step("update-stopped");
check("stop_files answered true", report.stopAnswer === true, report.stopAnswer);
check("the stopped update answers ZELVORA_CANCELLED", stopped.error === "ZELVORA_CANCELLED", stopped);
const stoppedEvents = events("update-stopped");
check("the stop landed in the middle of the update", stoppedEvents.length > 0 &&
  stoppedEvents.at(-1).done_files < needed, stoppedEvents.at(-1));
check("after a stop the update asks for a check first",
  step("update-after-stop").error === "Спочатку перевірте файли.", step("update-after-stop"));
check("the full check after the stop still finds work", phase("full-after-stop") === "available",
  step("full-after-stop"));

const update = events("update");
check("the update answers ready", phase("update") === "ready" && step("update").value.installed === true,
  step("update"));
check("the update's progress events arrived before its answer", step("update").events > 0 &&
  update.every((e) => e.phase === "downloading" || e.phase === "cleaning"), update.slice(0, 3));
check("the update's progress events arrived in order", nonDecreasing(update, "done_files"),
  update.map((e) => e.done_files));
check("the update's progress grows", update.length > 1 && update.at(-1).done_files > update[0].done_files,
  [update[0], update.at(-1)]);
check("installed afterwards", step("installed-after").value === true, step("installed-after"));
check("the quick check then answers ready", phase("quick-ready") === "ready", step("quick-ready"));

check("a damaged file is not read by the quick check (the cache vouches for it)",
  phase("quick-after-damage") === "ready", step("quick-after-damage"));
check("the full check finds the damaged file", phase("full-after-damage") === "available" &&
  step("full-after-damage").value.needed_files === 1 && step("full-after-damage").value.total_bytes === 209000,
  step("full-after-damage"));
const checking = events("full-after-damage");
check("the full check reported its progress while it ran", checking.length > 0 &&
  checking.every((e) => e.phase === "checking") && nonDecreasing(checking, "checked_files"), checking.length);
const repair = events("repair");
check("the repair answers ready", phase("repair") === "ready", step("repair"));
check("the repair's progress events arrived in order, for the one file",
  repair.length > 0 && nonDecreasing(repair, "done_bytes") && nonDecreasing(repair, "done_files") &&
  repair.every((e) => e.phase === "downloading" && e.total_bytes === 209000 && e.done_bytes <= 209000), repair);
check("the full check after the repair answers ready", phase("full-after-repair") === "ready",
  step("full-after-repair"));

check("the game was started", step("launch").value === null, step("launch"));
check("in its system folder, without arguments", gameStarted === `${report.folder}/system 0`, gameStarted);
check("the full check is refused while the game runs",
  step("full-while-playing").error === "ZELVORA_CLOSE_GAME", step("full-while-playing"));
process.exit(failed ? 1 : 0);
JS
result=$?
if [ "$result" -ne 0 ]; then
  echo "--- launcher stderr"
  cat "$work/page.err"
  exit 1
fi
echo "all checks passed"
