#!/usr/bin/env bash
# Idle cost of the launcher: the processor time that the launcher and its web processes use
# while the window stands open with the page ready (the quick check answered, the statistics
# shown) and nothing changes on it but the background, as when a player leaves it open while
# playing. Measured under a virtual display, once with the desktop's animations on (the page
# plays its background) and once with them off (the page asks for reduced motion).
#
#   bench/app/idle/idle.sh [SECONDS]     (default 30; builds in build-bench; scripts/bench idle)
#
# Ends with "idle: <cores> cores with motion, <cores> without" (processor seconds per second).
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

# Cores used by the launcher's process tree over $seconds, with the page ready; MOTION full or
# reduced. Prints a line per process and sets `cores`.
measure() {
  new_home "home-$1" "$1"
  run_probe --stay
  wait_mark page-answer-frame 120
  [ "$1" = full ] && wait_mark page-video 60
  motion=$(awk '$1 == "page-motion" {print $3}' "$work/out")
  if [ "$motion" != "$1" ]; then echo "the page sees motion '$motion', expected '$1'" >&2; exit 1; fi
  sleep "$settle"
  tree_ticks "$launcher_pid" >"$work/before"
  xvfb_before=$(tree_ticks "$xvfb_pid" | awk '{s += $2} END {print s + 0}')
  sleep "$seconds"
  tree_ticks "$launcher_pid" >"$work/after"
  xvfb_after=$(tree_ticks "$xvfb_pid" | awk '{s += $2} END {print s + 0}')
  kill "$launcher_pid" 2>/dev/null || true
  wait "$launcher_pid" 2>/dev/null || true
  awk -v hz="$ticks_per_second" -v s="$seconds" -v motion="$1" '
    NR == FNR { before[$1] = $2; next }
    { used = ($2 - before[$1]) / hz / s; total += used; printf "  %-8s %-22s %5.2f cores\n", motion, $3, used }
    END { printf "%.2f\n", total > "/dev/stderr" }' "$work/before" "$work/after" 2>"$work/total"
  cores=$(cat "$work/total")
  awk -v hz="$ticks_per_second" -v s="$seconds" -v motion="$1" -v a="$xvfb_before" -v b="$xvfb_after" \
    'BEGIN { printf "  %-8s %-22s %5.2f cores (the display server, not counted)\n", motion, "(Xvfb)", (b - a) / hz / s }'
}

echo "processor time over $seconds s, page ready ($(uptime))"
measure full
with_motion=$cores
measure reduced
without_motion=$cores
echo "idle: $with_motion cores with motion, $without_motion without"
