#!/usr/bin/env bash
# End-to-end test of a page whose web process ends again and again: the real page in the real
# program (the test launcher, its shell clock standing still, so that every end lies within one
# minute however slow the machine) against the local demo site, under Xvfb. The first three ends
# load the page again by themselves; after the fourth the launcher asks, in a dialog over its
# window, whether to load the page again or to close. "Load again" brings the page back, and so
# does Escape; the next end asks again, and "Close" ends the launcher with exit code 0.
#
#   run_reload_offer_e2e.sh E2E_LAUNCHER DEMO_SITE PAGE_SOURCE OBSERVER SCREENSHOT_FOLDER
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
begin_e2e reload-offer-e2e
rm -rf "$shots"
mkdir -p "$shots"

use_home "$work/home"
export LANGUAGE=en_US LANG=C.UTF-8
game_folder=$XDG_DATA_HOME/com.zelvora.updater/game
prepare_observed_page "$page_source" "$observer" "$work/page"

. "$(dirname "$0")/demo_site_start.sh"
start_demo_site "$demo_site" "$work"

out=$work/launcher.out
: >"$out"
ZELVORA_E2E_CLOCK=still "$e2e_launcher" "$work/page" "$(free_port)" "https://127.0.0.1:$site_port" \
  "$work/pki/ca.pem" >"$out" 2>>"$work/launcher.err" &
pid=$!
pids+=("$pid")
if ! window=$(wait_window "$pid" 60); then
  echo "FAIL - the window appears"
  cat "$work/launcher.err"
  exit 1
fi

# A page that answers: the game folder that the native side named, and the controls free once
# its first answers came. Only a page loaded after the last end reports a later time.
page_answers() {  # DESCRIPTION
  wait_state "$1" "s.path === '$game_folder' && s.controls.recheck.disabled === false && s.epochMs > ${ended_at:-0}" 120
}

# Prints the outcome and ends the test; a step that the next ones build on ends it when it fails.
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

page_answers "start-up: the page answers" || finish

echo "# three ends within a minute: the page comes back by itself"
for round in 1 2 3; do
  end_web_process "end $round" || finish
  page_answers "end $round: the window has its page again, and it answers" || finish
done

echo "# the fourth end: the launcher asks"
end_web_process "end 4" || finish
wait_question "end 4: the question shows over the window" || finish
check_question_over_window "end 4"
# The screen, where the dialog covers part of the window, and the dialog alone.
import -window root "$shots/01-question-over-window.png" 2>/dev/null || not_ok "screenshot 01-question-over-window.png"
import -window "$question" "$shots/02-question.png" 2>/dev/null || not_ok "screenshot 02-question.png"
answer_question "Load again (Alt+L) answers the question" alt+l || finish
page_answers "load again: the page is back, and it answers" || finish
screenshot 03-page-back.png

echo "# the next end asks again at once: the player's reload took nothing from the budget"
end_web_process "end 5" || finish
wait_question "end 5: the question shows again" || finish
check_question_over_window "end 5"
answer_question "Escape dismisses the question" Escape || finish
page_answers "dismissed: the page is back, and it answers" || finish

end_web_process "end 6" || finish
wait_question "end 6: the question shows again" || finish
answer_question "Close (Alt+C) answers the question" alt+c || finish
wait_exit "$pid"
check "Close ends the program with exit code 0" test "$exit_code" = 0
if grep -q -i -E 'trace/breakpoint|segmentation|critical' "$work/launcher.err"; then
  not_ok "the launcher reports no crash and no GTK error"
fi
finish
