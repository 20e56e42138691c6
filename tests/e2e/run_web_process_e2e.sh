#!/usr/bin/env bash
# End-to-end test of a web process that ends under the page: the real page in the real program
# (the test launcher) against the local demo site, under Xvfb. The web process is killed while
# the first download of the client into an empty folder is held in its middle by the demo site:
# the window loads the page again, whose first drawing already shows the download (Stop shown,
# Play and Verify off, no message), and once the hold is let go the update runs on to its end; "Verify files" then works, and the
# client is whole, with the variant of its own language. Then it is killed four more
# times, minutes apart on the shell's clock (the test launcher's runs ten minutes a reading), and
# the window has its page each time.
#
#   run_web_process_e2e.sh E2E_LAUNCHER DEMO_SITE PAGE_SOURCE OBSERVER SCREENSHOT_FOLDER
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
begin_e2e web-process-e2e
rm -rf "$shots"
mkdir -p "$shots"

use_home "$work/home"
export LANGUAGE=en_US LANG=C.UTF-8
game_folder=$XDG_DATA_HOME/com.zelvora.updater/game
prepare_observed_page "$page_source" "$observer" "$work/page"
write_stand_in_game "$work/l2.exe" 30

# Every object's answer is held halfway until the test lets it go: the update stands in its
# middle for as long as the test needs, however fast or slow the machine.
. "$(dirname "$0")/demo_site_start.sh"
hold_objects
start_demo_site "$demo_site" "$work" --game "$work/l2.exe" --hold-objects "$work/hold"

out=$work/launcher.out
: >"$out"
"$e2e_launcher" "$work/page" "$(free_port)" "https://127.0.0.1:$site_port" "$work/pki/ca.pem" \
  >"$out" 2>>"$work/launcher.err" &
pid=$!
pids+=("$pid")
if ! window=$(wait_window "$pid" 60); then
  echo "FAIL - the window appears"
  cat "$work/launcher.err"
  exit 1
fi

echo "# the first download, and its web process killed under it"
wait_state "start-up ends with the game not installed" \
  's.controls.recheck.disabled === false && s.controls.play.disabled'
click recheck
wait_state "the full check finds the client to download" \
  "s.controls.transfer.disabled === false && Number(s.needed) > 0"
click transfer
check "the demo site holds the download in its middle" objects_held 120
wait_state "the update shows its progress" \
  "s.phase === 'Downloading files' && parseInt(s.percentage) < 100"
screenshot 01-downloading.png

end_web_process "during the update, while an object is held"
# The first state the new page drew in its own language (before it, the markup's own texts).
# While the object is held a record comes only every few seconds (one byte every 5 s), and the
# page draws first as soon as its listener is registered: the download is there only if the
# page was handed the running record then.
wait_state "the page that came back draws" "s.lang === 'en' && s.epochMs > $ended_at" 120
check "its first drawing is the download" test "$(field s.phase)" = "Downloading files"
check "its first drawing shows Stop" test "$(field "s.controls['stop-files'].hidden")" = false
check "its first drawing has Play off" test "$(field s.controls.play.disabled)" = true
check "its first drawing has Verify off" test "$(field s.controls.recheck.disabled)" = true
# A download held long enough is slow by the speed watch's measure, and the record handed to the
# page says so: that hint is the download's own, any other message is not.
first_message=$(field s.message)
check "its first drawing has no message but the download's slow hint (no 'could not be checked')" \
  test "$first_message" = null -o "$first_message" = "The download is slow. You can try another source."
check "its first drawing shows the download's counts" bash -c "[ '$(field s.total)' != '—' ] && [ '$(field s.needed)' != '—' ]"
screenshot 02-back-downloading.png
release_objects
wait_state "then its end: ready to play" \
  "s.phase === 'Ready to play' && s.percentage === '100%' && s.controls.play.disabled === false && s.controls.recheck.disabled === false" 240
screenshot 03-back-ready.png
if states | grep -q 'could not be checked'; then
  not_ok "the page that came back never says the updates could not be checked"
else
  ok "the page that came back never says the updates could not be checked"
fi

echo "# Verify files after the update that outlived its page"
click recheck
wait_state "the full check answers: the client is whole" \
  "s.phase === 'Ready to play' && s.needed === '0' && s.controls.recheck.disabled === false && s.message === null" 120
screenshot 04-verified.png
check "the launcher lives" kill -0 "$pid"
check "the client is in the game folder" test -f "$game_folder/system/l2.exe"
check "the client's strings are the variant of its own language, Ukrainian" \
  cmp -s "$game_folder/system/sysstring-e.dat" "$game_folder/system/dat/uk/sysstring-e.dat"

echo "# four more ends, minutes apart"
for round in 1 2 3 4; do
  end_web_process "end $round" || break
  wait_state "end $round: the window has its page again, and it answers" \
    "s.phase === 'Ready to play' && s.controls.play.disabled === false" 120 || break
done
screenshot 05-after-four-ends.png
check "the launcher lives" kill -0 "$pid"

click close
wait_exit "$pid"
check "the close button ends the program with exit code 0" test "$exit_code" = 0
if grep -q -i -E 'pas panic|trace/breakpoint|segmentation' "$work/launcher.err"; then
  not_ok "the launcher reports no crash"
fi

echo "screenshots in $shots"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  echo "--- launcher stderr"
  tail -n 40 "$work/launcher.err"
  exit 1
fi
echo "all checks passed"
