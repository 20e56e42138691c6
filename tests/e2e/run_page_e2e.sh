#!/usr/bin/env bash
# End-to-end test of the page: the real page in the real program (the test launcher, same
# start-up, shell and commands) against the local demo site, driven by real mouse input under
# Xvfb. A small observer script beside the page reports what a player sees (observer.js); the
# test clicks where it says the controls are, checks the states and the game folder, and saves a
# screenshot at each step.
#
#   run_page_e2e.sh E2E_LAUNCHER DEMO_SITE PAGE_SOURCE OBSERVER SCREENSHOT_FOLDER
#
# PAGE_SOURCE is ui/: its markup (with the observer's script added), script and style sheet are
# served from a folder; the pictures and the video come from the built-in asset table. The demo
# site offers a newer launcher signed with a key made for this run (the offer is shown, not
# taken: taking it would replace the test launcher).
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
begin_e2e page-e2e
rm -rf "$shots"
mkdir -p "$shots"

use_home "$work/home"
# The page starts in the web view's preferred language: English here.
export LANGUAGE=en_US LANG=C.UTF-8
game_folder=$XDG_DATA_HOME/com.zelvora.updater/game

prepare_observed_page "$page_source" "$observer" "$work/page"

# The stand-in game: where it was started, then alive for a while so it counts as running.
write_stand_in_game "$work/l2.exe" 30

# A newer launcher release, signed with a key of this run's own.
root=$(cd "$(dirname "$0")/../.." && pwd)
(umask 077; openssl genpkey -algorithm ed25519 -out "$work/release-key.pem")
release_key=$(openssl pkey -in "$work/release-key.pem" -pubout -outform DER | tail -c 32 | base64 | tr '+/' '-_' | tr -d '=\n')
mkdir -p "$work/release"
printf 'a newer launcher' >"$work/release/Launcher.exe"
"$root/scripts/sign-release" "$work/release-key.pem" 99.0.0 "$work/release/Launcher.exe" \
  >"$work/release/zelvora-updater-release.json"

# The demo site on a free port. It holds object answers halfway while the test asks it to, so a
# step in the middle of an update never depends on the machine's speed.
. "$(dirname "$0")/demo_site_start.sh"
start_demo_site "$demo_site" "$work" --game "$work/l2.exe" --release "$work/release" --hold-objects "$work/hold"

page_port=$(free_port)
out=$work/launcher.out
# Starts the launcher and waits for its window. With FIRST_FRAMES, the first frames the window
# shows are saved at once as FIRST_FRAMES-1.png to -3.png.
start_launcher() {  # [FIRST_FRAMES]
  : >"$out"
  started_ms=$(date +%s%3N)
  "$e2e_launcher" "$work/page" "$page_port" "https://127.0.0.1:$site_port" "$work/pki/ca.pem" "$release_key" \
    >"$out" 2>>"$work/launcher.err" &
  pid=$!
  pids+=("$pid")
  window=$(wait_window "$pid" 30) || return 1
  if [ -n "${1:-}" ]; then
    for frame in 1 2 3; do import -window "$window" "$shots/$1-$frame.png" 2>/dev/null; done
  fi
}

# True when a screenshot shows nothing but the page's colour (#0b111b) or the page itself. A
# flat fill of another colour (the theme's window grey, the web view's white, an undrawn black)
# would be its most common colour by far; on the drawn page no one colour covers even a tenth.
shows_page_colour_or_page() {  # SCREENSHOT
  local count colour total
  [ -s "$1" ] || { echo "       $1: no screenshot"; return 1; }
  read -r count colour < <(convert "$1" -format %c histogram:info:- | sort -rn |
    awk 'NR == 1 { sub(":", "", $1); print $1, substr($3, 1, 7) }')
  total=$(identify -format '%[fx:w*h]' "$1")
  [ "$colour" = "#0B111B" ] && return 0
  [ $((count * 4)) -lt "$total" ] && return 0
  echo "       $1: $colour on $count of $total pixels"
  return 1
}

# ---- First start: no game yet.
echo "# first start"
if ! start_launcher 00-first-frame; then
  echo "FAIL - the window appears"
  cat "$work/launcher.err"
  exit 1
fi
for frame in 1 2 3; do
  check "first frame $frame shows the page's colour or the page, nothing else" \
    shows_page_colour_or_page "$shots/00-first-frame-$frame.png"
done
wait_state "start-up ends with the game not installed: folder and recheck usable, play off" \
  's.controls.recheck.disabled === false && s.controls.folder.disabled === false && s.controls.play.disabled' &&
  check "the default game folder is shown" test "$(field s.path)" = "$game_folder"
check "no quick check without a game" bash -c "! grep -q 'Checking for game updates' '$out'"
screenshot 01-not-installed.png

echo "# full check of the empty folder"
click recheck
wait_state "the full check finds the client to download" \
  "s.controls.transfer.disabled === false && s.controls.transfer.text === 'Download client' && Number(s.needed) > 0"
screenshot 02-download-needed.png

echo "# first download, stopped in the middle"
# Its first object is held halfway until the stop has landed.
hold_objects
click transfer
check "the site holds the download's first object halfway" objects_held
wait_state "the update shows its progress" \
  "s.phase === 'Downloading files' && s.percentage !== '100%' && s.controls['stop-files'].hidden === false"
screenshot 03-downloading.png
click stop-files
wait_state "the stop ends in 'cancelled' without a message" \
  "s.phase.startsWith('Stopped.') && s.message === null && s.controls['stop-files'].hidden"
screenshot 04-stopped.png
release_objects

echo "# check and update to the end"
# The update runs up to the first file that starts past two fifths of the catalogue's bytes and
# is held in it, whatever the machine's speed; then it goes on to its end.
past_two_fifths=$(curl -sf --max-time 60 --cacert "$work/pki/ca.pem" "https://127.0.0.1:$site_port/updater/manifest.json" |
  node -e '
    const files = JSON.parse(require("fs").readFileSync(0, "utf8")).files;
    const total = files.reduce((sum, f) => sum + f.size, 0);
    let before = 0;
    for (const f of files) {
      if (before >= total * 0.4) { console.log(f.path); break; }
      before += f.size;
    }')
hold_objects "$(object_digest "$past_two_fifths")"
click recheck
# The stopped update's own report has the transfer button on too: only the check's answer counts.
wait_state "the check after the stop finds work left" \
  "!s.phase.startsWith('Stopped.') && s.controls.recheck.disabled === false && s.controls.transfer.disabled === false"
click transfer
check "the site holds the update at $past_two_fifths" objects_held 120
wait_state "the update's progress grows past a third" \
  "s.phase === 'Downloading files' && parseInt(s.percentage) >= 34 && parseInt(s.percentage) < 100 && s.speed !== '—'" 120
screenshot 05-updating.png
release_objects
wait_state "the update ends ready to play" \
  "s.phase === 'Ready to play' && s.percentage === '100%' && s.controls.play.disabled === false" 180
screenshot 06-ready.png
check "the client is in the game folder" test -f "$game_folder/system/l2.exe"
check "its language file is the Ukrainian variant" \
  cmp -s "$game_folder/system/sysstring-e.dat" "$game_folder/system/dat/uk/sysstring-e.dat"

echo "# the background video keeps playing past its end"
# By now it has played well past its length: it went back from its end to its start and its
# time runs on from there (the video's own time, reported by the observer).
begin_step
reports_from=0
wait_state "the background video loops and plays on" "s.video.loops >= 1 && s.video.playsOnAfterLoop" 120 &&
  echo "       looped $(field s.video.loops) time(s) so far; its duration $(field s.video.duration) s"

echo "# second start: the quick check"
click close
wait_exit "$pid"
check "the close button ends the program with exit code 0" test "$exit_code" = 0
if start_launcher; then
  begin_step
  reports_from=0
  if wait_state "the quick check at start-up answers ready" "s.phase === 'Ready to play' && s.controls.play.disabled === false"; then
    answer_frame=$(field s.frameMs)
    echo "       start to the first frame with the quick check's answer: $(( $(field 's.epochMs') - started_ms )) ms" \
      "(page load to that frame: $answer_frame ms)"
    first_frame=$(states | head -n1 | node -e 'process.stdout.write(String(JSON.parse(require("fs").readFileSync(0, "utf8")).frameMs))')
    echo "       page load to the first frame the page drew at all: $first_frame ms"
  fi
  screenshot 07-quick-check-ready.png
fi

echo "# a damaged file, found and repaired"
damaged=$(find "$game_folder" -type f -size +100k ! -name '.*' | head -n1)
printf 'damaged by the end-to-end test' | dd of="$damaged" conv=notrunc status=none
click recheck
wait_state "the full check finds the one damaged file" "s.controls.transfer.disabled === false && s.needed === '1'"
screenshot 08-damage-found.png
click transfer
wait_state "the repair ends ready to play" "s.phase === 'Ready to play' && s.controls.play.disabled === false" 120
screenshot 09-repaired.png

echo "# play"
click play
wait_state "the launch turns the phase into 'launched'" "s.phase === 'Game launched' && s.controls.play.disabled === false"
for _ in $(seq 600); do [ -e "$ZELVORA_E2E_GAME_MARK" ] && break; sleep 0.1; done  # 60 s
read -r started_in _ game_pid <"$ZELVORA_E2E_GAME_MARK" 2>/dev/null
[ -n "${game_pid:-}" ] && pids+=("$game_pid")
check "the stand-in game runs in the client's system folder" test "${started_in:-}" = "$game_folder/system"
screenshot 10-launched.png

echo "# statistics and the launcher offer"
begin_step
reports_from=0
wait_state "the statistics are shown" "s.online !== '—' && s.week !== '—'" 60
wait_state "a newer launcher is offered" "s.controls['launcher-update'].disabled === false && s.controls['launcher-update'].text === 'Update launcher · 99.0.0'" 60
screenshot 11-statistics-and-offer.png

echo "# languages"
# The top-level windows that are mapped now: the select's menu is one of its own.
viewable_windows() {
  xwininfo -root -children | awk '/^ +0x/ {print $1}' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$id"
  done
}
# Waits (a minute at most) until a window that was not mapped before the press is mapped
# (`menu_window`), or until that window is gone again.
wait_menu_open() {  # WINDOWS_BEFORE
  for _ in $(seq 600); do
    menu_window=$(viewable_windows | grep -vxF -f <(printf '%s\n' "$1") | head -n1)
    [ -n "$menu_window" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_menu_closed() {
  for _ in $(seq 600); do
    xwininfo -id "$menu_window" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  return 1
}
# A press opens the select's menu; Escape closes it and leaves the select focused, where the
# arrow keys move through UA, RU, EN. Each key waits for the menu to have opened or closed, so a
# slow machine never sends one too early. A press on the page's empty side then takes the focus
# ring off the select for the picture.
for step in "ru Up" "uk Up" "en Down Down"; do
  read -r code keys <<<"$step"
  before=$(viewable_windows)
  click language
  wait_menu_open "$before" || not_ok "the language menu opens"
  xdotool key Escape
  wait_menu_closed || not_ok "the language menu closes"
  begin_step
  xdotool key --delay 150 $keys
  wait_state "the page switches to $code" "s.lang === '$code'" 30
  read -r wx wy < <(window_origin "$window")
  xdotool mousemove $((wx + 20)) $((wy + 700)) click 1
  sleep 1
  screenshot "12-language-$code.png"
done

echo "# the header moves the window"
read -r wx wy < <(window_origin "$window")
moved=$(drag_window "$window" $((wx + 300)) $((wy + 25)) 100 80)
check "a press on the header's empty part moves the window" test "$moved" = "100,80"

click close
wait_exit "$pid"
check "the close button ends the program with exit code 0" test "$exit_code" = 0

echo "# reduced motion: the background picture, still, at its proportions"
# GTK's animations off is the web view's reduced motion. The picture is compared where only
# the background shows (left of the hero, below the header) with the same page in Chromium,
# whose drawing of a cover-scaled background is the reference.
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
if start_launcher; then
  begin_step
  reports_from=0
  wait_state "the quick check answers under reduced motion" "s.phase === 'Ready to play'"
  origin=$(field s.origin)
  if [ -x /usr/bin/chromium ]; then
    chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
      --user-data-dir="$work/chromium" --force-prefers-reduced-motion --hide-scrollbars \
      --window-size=1024,768 --screenshot="$work/chromium.png" "$origin/" >/dev/null 2>&1
    convert "$work/chromium.png" -crop 300x230+0+60 +repage "$work/chromium-background.png"
    cp "$work/chromium.png" "$shots/13-reduced-motion-chromium.png"
    # Retried: the picture may still be on its way when the page reports its state.
    difference=
    for _ in $(seq 20); do
      screenshot 13-reduced-motion.png
      convert "$shots/13-reduced-motion.png" -crop 300x230+0+60 +repage "$work/background.png"
      difference=$(compare -metric RMSE "$work/background.png" "$work/chromium-background.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e-]*\)).*/\1/p')
      node -e 'process.exit(Number(process.argv[1]) < 0.04 ? 0 : 1)' "${difference:-1}" && break
      sleep 0.5
    done
    echo "       background against Chromium's: normalized RMSE $difference (a squeezed picture gives about 0.1)"
    check "the background picture is drawn as Chromium draws it" \
      node -e 'process.exit(Number(process.argv[1]) < 0.04 ? 0 : 1)' "${difference:-1}"
  else
    echo "skip - the background against Chromium's: no /usr/bin/chromium"
    screenshot 13-reduced-motion.png
  fi
  click close
  wait_exit "$pid"
else
  not_ok "the window appears under reduced motion"
fi
rm -f "$XDG_CONFIG_HOME/gtk-3.0/settings.ini"

echo "screenshots in $shots"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  echo "--- launcher stderr"
  tail -n 40 "$work/launcher.err"
  exit 1
fi
echo "all checks passed"
