#!/usr/bin/env bash
# Idle cost of the launcher: the processor time that the launcher and its web processes use
# while the window stands open with the page ready (the quick check answered, the statistics
# shown) and nothing changes on it but the background, as when a player leaves it open while
# playing. Measured under a virtual display in three cases: with the desktop's animations on (the
# page plays its background video), with them off (the page asks for reduced motion), and with
# animations on while the site offers a newer launcher (the page's update button glows).
#
#   bench/app/idle/idle.sh [SECONDS]     (default 30; builds in build-bench; scripts/bench idle)
#
# Ends with "idle: X cores with motion, Y without, Z with an update offered; video looped N
# times" (processor seconds per second; N: how often the background video went back to its
# start during the measurement with motion).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-30}
settle=5
. "$root/bench/app/startup/launcher_bench.sh"
on_virtual_display "$0" "$@"

begin_launcher_bench idle
xvfb_pid=$(display_server_pid)
ticks_per_second=$(getconf CLK_TCK)

# "PID TICKS NAME" for ROOT and every process below it (user and system time so far).
tree_ticks() {
  for stat in /proc/[0-9]*/stat; do cat "$stat" 2>/dev/null || true; done | awk -v root="$1" '
    {
      pid = $1
      name = $2
      rest = $0
      sub(/^.*\) /, "", rest)
      split(rest, f, " ")
      parent[pid] = f[2]
      ticks[pid] = f[12] + f[13]
      names[pid] = name
    }
    function inside(pid) {
      for (; pid != "" && pid != 0; pid = parent[pid]) if (pid == root) return 1
      return 0
    }
    END { for (pid in ticks) if (inside(pid)) print pid, ticks[pid], names[pid] }'
}

wait_mark() {  # NAME SECONDS
  for _ in $(seq $(($2 * 10))); do
    [ -n "$(mark "$1")" ] && return 0
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "no mark $1 within $2 s" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
}

# How often the video went back to its start between the wall-clock times FROM and TO (ns), by
# the page's own time of each report: a busy web process may deliver a report late.
video_loops() {  # FROM TO
  awk -v from="$1" -v to="$2" '$1 == "page-video-loop" && $2 >= from && $2 < to { n++ } END { print n + 0 }' "$work/out"
}

# Cores used by the launcher's process tree over $seconds, with the page ready, in a new home
# folder; CASE "full" (motion on), "reduced" (motion off) or "offer" (motion on, against a site
# that offers a newer launcher). Prints a line per process and sets `cores` and `loops`.
measure() {  # CASE
  local motion=full
  [ "$1" = reduced ] && motion=reduced
  new_home "home-$1" "$motion"
  run_probe --stay
  wait_mark page-answer-frame 120
  [ "$motion" = full ] && wait_mark page-video 60
  [ "$1" = offer ] && wait_mark page-launcher-offer 60
  local seen
  seen=$(awk '$1 == "page-motion" {print $3}' "$work/out")
  if [ "$seen" != "$motion" ]; then echo "the page sees motion '$seen', expected '$motion'" >&2; exit 1; fi
  sleep "$settle"
  tree_ticks "$launcher_pid" >"$work/before"
  xvfb_before=$(tree_ticks "$xvfb_pid" | awk '{s += $2} END {print s + 0}')
  window_from=$(date +%s%N)
  sleep "$seconds"
  window_to=$(date +%s%N)
  tree_ticks "$launcher_pid" >"$work/after"
  xvfb_after=$(tree_ticks "$xvfb_pid" | awk '{s += $2} END {print s + 0}')
  sleep 2  # reports of the last moments still on their way
  loops=$(video_loops "$window_from" "$window_to")
  kill "$launcher_pid" 2>/dev/null || true
  wait "$launcher_pid" 2>/dev/null || true
  awk -v hz="$ticks_per_second" -v s="$seconds" -v name="$1" '
    NR == FNR { before[$1] = $2; next }
    { used = ($2 - before[$1]) / hz / s; total += used; printf "  %-8s %-22s %5.2f cores\n", name, $3, used }
    END { printf "%.2f\n", total > "/dev/stderr" }' "$work/before" "$work/after" 2>"$work/total"
  cores=$(cat "$work/total")
  awk -v hz="$ticks_per_second" -v s="$seconds" -v name="$1" -v a="$xvfb_before" -v b="$xvfb_after" \
    'BEGIN { printf "  %-8s %-22s %5.2f cores (the display server, not counted)\n", name, "(Xvfb)", (b - a) / hz / s }'
  if [ "$motion" = full ]; then
    printf '  %-8s the video: %s, looped %s times in %s s\n' "$1" \
      "$(awk '$1 == "page-video" {$1 = $2 = ""; print substr($0, 3)}' "$work/out")" "$loops" "$seconds"
  fi
}

echo "processor time over $seconds s, page ready ($(uptime))"
measure full
with_motion=$cores
looped=$loops
measure reduced
without_motion=$cores
# The same page against a second demo site, one that offers a newer launcher.
write_signed_release "$work/release"
start_site_with_client "$work/offer-site" --release "$work/release"
measure offer
with_offer=$cores
echo "idle: $with_motion cores with motion, $without_motion without, $with_offer with an update offered; video looped $looped times"
