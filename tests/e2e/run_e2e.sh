#!/usr/bin/env bash
# End-to-end test of the window shell. Runs under scripts/with-display with a 1280x1024 screen
# and no window manager; every run gets a fresh home folder.
#
#   run_e2e.sh LAUNCHER E2E_LAUNCHER PAGE_FOLDER [SCREENSHOT_FOLDER]
#
# LAUNCHER is the program itself; E2E_LAUNCHER the same program serving the test page of
# PAGE_FOLDER, which reports what it saw on standard output (see e2e_launcher.cpp).
set -uo pipefail

launcher=$1
e2e_launcher=$2
page=$3
shots=${4:-}
title='ZELVORA · Corvel x1'

. "$(dirname "$0")/e2e_common.sh"
begin_e2e e2e

equal() { [ "$1" = "$2" ] || { echo "       got '$1', expected '$2'"; return 1; }; }

geometry() {  # prints "X Y WIDTH HEIGHT"
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width/ {w=$2} /^  Height/ {h=$2} END {print x, y, w, h}'
}

wait_report() {  # FILE: the report line's JSON, within 150 s (a busy machine is slow)
  for _ in $(seq 3000); do
    if grep -q '^E2E-REPORT ' "$1"; then grep -m1 '^E2E-REPORT ' "$1" | cut -d' ' -f2-; return 0; fi
    sleep 0.05
  done
  return 1
}

pixel() {  # ID X Y: "R,G,B" (0-255) of one pixel of the window
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9.]*\),\([0-9.]*\),\([0-9.]*\).*/\1,\2,\3/p'
}

# Waits up to 60 s (a busy machine is slow) until the pixel at X Y is dark: the page (dark
# throughout) has been drawn over the window's light default background.
wait_dark() {  # ID X Y
  local rgb
  for _ in $(seq 600); do
    rgb=$(pixel "$@")
    if [ -n "$rgb" ] && [ $(( ${rgb//,/+} )) -lt 300 ]; then return 0; fi
    sleep 0.1
  done
  echo "       pixel still $rgb"
  return 1
}

screenshot() { [ -n "$shots" ] && mkdir -p "$shots" && import -window "$1" "$shots/$2" 2>/dev/null; true; }

# ---- The program itself: one window, set up before it is first seen.
for scale in 1 2; do
  echo "# launcher at scale $scale"
  use_home "$work/home-scale-$scale"
  GDK_SCALE=$scale "$launcher" >"$work/launcher.out" 2>"$work/launcher.err" &
  pid=$!
  pids+=("$pid")
  if ! id=$(wait_window "$pid" 60); then
    check "the window appears" false
    cat "$work/launcher.err"
    continue
  fi
  read -r x y width height < <(geometry "$id")
  if [ "$width x $height" != "1024 x 768" ]; then
    # Not the launcher's window: most likely the start-up error box, whose text goes to stderr too.
    echo "# the first window seen is not the launcher's; its standard error:"
    sed 's/^/#   /' "$work/launcher.err"
  fi
  check "first seen at 1024x768 device pixels" equal "$width x $height" "1024 x 768"
  check "first seen centred on the screen" equal "$x,$y" "128,128"
  check "title" equal "$(xdotool getwindowname "$id")" "$title"
  check "no decorations; move, minimize and close only" equal "$(xprop -id "$id" _MOTIF_WM_HINTS)" \
    "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x2c, 0x0, 0x0, 0x0"
  check "window icon from icons/icon.ico" equal \
    "$(xprop -id "$id" -f _NET_WM_ICON 32c ' = $0, $1' _NET_WM_ICON)" "_NET_WM_ICON(CARDINAL) = 256, 256"
  check "configuration folder created" test -d "$XDG_CONFIG_HOME/com.zelvora.updater"
  check "the page is drawn" wait_dark "$id" 512 700
  screenshot "$id" "launcher-scale-$scale.png"
  kill "$pid"
  wait "$pid" 2>/dev/null
done

# ---- The test page: policy, bridge, events, drag, close, storage between runs.
use_home "$work/home-page"
# One port for both runs: the page's storage belongs to its origin.
. "$(dirname "$0")/demo_site_start.sh"
. "$(dirname "$0")/drag_window.sh"
port=$(free_port)
for run in 1 2; do
  echo "# test page, run $run"
  "$e2e_launcher" "$page" "$port" >"$work/page.out" 2>"$work/page.err" &
  pid=$!
  pids+=("$pid")
  if ! id=$(wait_window "$pid" 60); then
    check "the window appears" false
    cat "$work/page.err"
    break
  fi
  if ! report=$(wait_report "$work/page.out"); then
    check "the page reports" false
    cat "$work/page.err"
    break
  fi
  node - "$report" "$run" <<'JS' || failures=$((failures + 1))
const [report, run] = [JSON.parse(process.argv[2]), Number(process.argv[3])];
let failed = 0;
const check = (description, ok, got) => {
  console.log(`${ok ? "ok  " : "FAIL"} - ${description}${ok ? "" : ` (got ${JSON.stringify(got)})`}`);
  if (!ok) failed++;
};
check("no failure inside the page", report.failure === undefined, report.failure);
check("bridge object with invoke and listen", report.bridge === true, report.bridge);
check("inline script refused", report.inlineRan === false, report.inlineRan);
check("refusal reported for the inline script",
  report.violations.some((v) => v.directive.startsWith("script-src") && v.blocked === "inline"), report.violations);
check("foreign picture refused", report.foreign === "error", report.foreign);
check("refusal reported for the foreign picture",
  report.violations.some((v) => v.directive === "img-src" && v.blocked.includes("127.0.0.2")), report.violations);
check("data-URL picture shown", report.data === "load" && report.dataWidth === 4, [report.data, report.dataWidth]);
check("page laid out at 1024x768", report.viewport[0] === 1024 && report.viewport[1] === 768, report.viewport);
check("navigation to another origin refused", report.stayed === true, report.stayed);
check("no new window", report.newWindow === true, report.newWindow);
check("answer through the bridge", typeof report.gameFolder === "string" && report.gameFolder.endsWith("/com.zelvora.updater/game"), report.gameFolder);
check("command error arrives as a plain string",
  report.sourceError.type === "string" && !report.sourceError.isError && report.sourceError.text === "Джерело недоступне.", report.sourceError);
check("unknown command rejected with a string", report.unknownCommand.type === "string", report.unknownCommand);
check("listen settles with an unlisten function", report.unlisten === "function", report.unlisten);
check("every event before the answer, in order", report.eventsAnswer === 50 &&
  report.eventsBeforeAnswer.length === 50 && report.eventsBeforeAnswer.every((v, i) => v === i),
  [report.eventsAnswer, report.eventsBeforeAnswer.length]);
check("page storage kept between runs", report.runs === run, report.runs);
check("background video plays", report.video.state === "playing" && report.video.readyState >= 2, report.video);
process.exit(failed ? 1 : 0);
JS

  check "the refused navigation never left the page" bash -c "! grep -q '^E2E-REQUEST /e2e-away' '$work/page.out'"
  check "the video came from the page server" grep -Eq '^E2E-REQUEST /art/launcher-background.mp4 20[06]$' "$work/page.out"
  read -r x y _ _ < <(geometry "$id")
  if [ "$run" = 1 ]; then
    check "the page is drawn" wait_dark "$id" 512 700
    check "the data-URL picture is on screen" equal "$(pixel "$id" 132 132)" "255,0,0"
    screenshot "$id" "test-page.png"
    # A press on the header's own area moves the window; one on its button does not.
    moved=$(drag_window "$id" $((x + 300)) $((y + 25)) 100 80)
    grep -q '^E2E-MARK pressed' "$work/page.out" || echo "       the page did not report the press"
    check "a press on the drag region moves the window" equal "$moved" "100,80"
    read -r x y _ _ < <(geometry "$id")
  fi
  # The page's close button sends window_action "close".
  xdotool mousemove $((x + 1024 - 26)) $((y + 26)) click 1
  wait_exit "$pid"
  check "window_action close ends the program with exit code 0" equal "$exit_code" 0
  [ "$exit_code" = running ] && kill "$pid"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
