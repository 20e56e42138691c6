#!/usr/bin/env bash
# End-to-end test of a page whose web process hangs: the real page in the real program (the test
# launcher, whose shell clock runs ten minutes a reading, so the few seconds a hang must last
# have always passed at the next look) against the local demo site, under Xvfb. The web process
# is stopped (SIGSTOP) while the first download of the client is held in its middle by the demo
# site, and a click on the page makes WebKitGTK see that it does not answer:
#  1. the launcher asks, in a dialog over its window, whether to load the page again or to close;
#     "Load again" ends the hung process and brings back a page that shows the download at once
#     and follows it, once the hold is let go, to "Ready to play"; the page's close button then
#     ends the launcher with exit code 0 and no web process of its own left;
#  2. in a second run the same question answered "Close" ends the launcher with exit code 0 and
#     leaves no web process either, the stopped one included.
#
#   run_hung_page_e2e.sh E2E_LAUNCHER DEMO_SITE PAGE_SOURCE OBSERVER SCREENSHOT_FOLDER
set -uo pipefail

e2e_launcher=$1
demo_site=$2
page_source=$3
observer=$4
shots=$5
title='ZELVORA · Corvel x1'

. "$(dirname "$0")/e2e_common.sh"
. "$(dirname "$0")/drag_window.sh"
. "$(dirname "$0")/page_driver.sh"
. "$(dirname "$0")/web_process.sh"
. "$(dirname "$0")/reload_question.sh"
begin_e2e hung-page-e2e
# A stopped process takes no SIGTERM: it is killed outright, before the usual clean-up.
stopped=()
trap 'for web in "${stopped[@]}"; do kill -KILL "$web" 2>/dev/null; done; end_e2e' EXIT
rm -rf "$shots"
mkdir -p "$shots"

export LANGUAGE=en_US LANG=C.UTF-8
prepare_observed_page "$page_source" "$observer" "$work/page"
write_stand_in_game "$work/l2.exe" 30

. "$(dirname "$0")/demo_site_start.sh"
hold_objects
start_demo_site "$demo_site" "$work" --game "$work/l2.exe" --hold-objects "$work/hold"

# Prints the finish and ends the test.
finish() {
  echo "screenshots in $shots"
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    echo "--- launcher stderr"
    tail -n 40 "$work/launcher.err"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# The launcher's own WebKit processes (web and network), below PARENT.
webkit_processes() {  # PARENT
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    case "$(cat "/proc/$child/comm" 2>/dev/null)" in WebKit*) echo "$child" ;; esac
    webkit_processes "$child"
  done
}

# Waits until none of the processes PIDS... is left, zombies aside (they end once reaped).
none_left() {  # PIDS...
  local deadline=$((SECONDS + 60)) left one process_state
  while ((SECONDS < deadline)); do
    left=
    for one in "$@"; do
      process_state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$one/status" 2>/dev/null)
      [ -n "$process_state" ] && [ "$process_state" != Z ] && left="$left $one"
    done
    [ -z "$left" ] && return 0
    sleep 0.1
  done
  echo "       still there:$left ($(ps -o pid=,stat=,comm= -p "${left// /,}" 2>/dev/null | tr '\n' ' '))"
  return 1
}

# Starts the launcher with a fresh home HOME_NAME, runs the full check and starts the download,
# which the demo site holds; sets pid, window and out.
start_held_download() {  # HOME_NAME
  use_home "$work/$1"
  game_folder=$XDG_DATA_HOME/com.zelvora.updater/game
  hold_objects
  out=$work/$1.out
  : >"$out"
  reports_from=0
  "$e2e_launcher" "$work/page" "$(free_port)" "https://127.0.0.1:$site_port" "$work/pki/ca.pem" \
    >"$out" 2>>"$work/launcher.err" &
  pid=$!
  pids+=("$pid")
  if ! window=$(wait_window "$pid" 60); then
    not_ok "$1: the window appears"
    finish
  fi
  wait_state "$1: start-up ends with the game not installed" \
    's.controls.recheck.disabled === false && s.controls.play.disabled' || finish
  click recheck
  wait_state "$1: the full check finds the client to download" \
    "s.controls.transfer.disabled === false && Number(s.needed) > 0" || finish
  click transfer
  objects_held 120 && ok "$1: the demo site holds the download in its middle" ||
    { not_ok "$1: the demo site holds the download in its middle"; finish; }
  wait_state "$1: the page shows the download" "s.phase === 'Downloading files'" || finish
}

# Stops the web process and clicks on the page, which it cannot answer; keeps it in `web`.
hang_page() {  # DESCRIPTION
  if ! web=$(web_process "$pid"); then
    not_ok "$1: the launcher has a web process"
    finish
  fi
  kill -STOP "$web"
  stopped+=("$web")
  check "$1: the web process is stopped" bash -c "grep -q '^State:.*T' /proc/$web/status"
  # Input that the page cannot answer: WebKitGTK sees the hang from it (a key press starts its
  # wait for the web process's answer; a click alone may not). The click lands on the disabled
  # Play button and the key is Shift, so neither does anything should they ever arrive.
  read -r wx wy < <(window_origin "$window")
  xdotool mousemove $((wx + $(field "s.controls.play.x"))) $((wy + $(field "s.controls.play.y"))) click 1
  xdotool key --window "$window" shift
}

echo "# a hung page during a held download, answered Load again"
start_held_download first
screenshot 01-downloading.png
hang_page "first"
wait_question "the question shows over the window" || finish
check "one question" test "$(question_windows | wc -l)" = 1
import -window root "$shots/02-question-over-window.png" 2>/dev/null || not_ok "screenshot 02-question-over-window.png"
check "the download runs on underneath: the launcher lives" kill -0 "$pid"
begin_step
answered_at=$(date +%s%3N)
answer_question "Load again (Alt+L) answers the question" alt+l || finish
check "the hung web process was ended" none_left "$web"
wait_state "the page that came back draws" "s.lang === 'en' && s.epochMs > $answered_at" 120 || finish
check "its first drawing is the download" test "$(field s.phase)" = "Downloading files"
check "its first drawing shows Stop" test "$(field "s.controls['stop-files'].hidden")" = false
check "its first drawing has Play off" test "$(field s.controls.play.disabled)" = true
screenshot 03-back-downloading.png
release_objects
wait_state "then the download's end: ready to play" \
  "s.phase === 'Ready to play' && s.percentage === '100%' && s.controls.play.disabled === false && s.controls.recheck.disabled === false" 240 || finish
screenshot 04-ready.png
check "the client is in the game folder" test -f "$game_folder/system/l2.exe"
check "no question is left" test "$(question_windows | wc -l)" = 0
ours=$(webkit_processes "$pid")
click close
wait_exit "$pid"
check "the close button ends the program with exit code 0" test "$exit_code" = 0
# shellcheck disable=SC2086
check "no web or network process of the launcher is left" none_left $ours

echo "# a hung page during a held download, answered Close"
start_held_download second
hang_page "second"
wait_question "the question shows again" || finish
ours=$(webkit_processes "$pid")
check "the launcher has its web and network processes" test "$(echo "$ours" | wc -w)" -ge 2
answer_question "Close (Alt+C) answers the question" alt+c || finish
wait_exit "$pid"
check "Close ends the program with exit code 0" test "$exit_code" = 0
# shellcheck disable=SC2086
check "no web or network process of the launcher is left, the stopped one included" none_left $ours
if grep -q -i -E 'trace/breakpoint|segmentation|critical' "$work/launcher.err"; then
  not_ok "the launcher reports no crash and no GTK error"
fi
finish
