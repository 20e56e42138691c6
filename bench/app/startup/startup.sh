#!/usr/bin/env bash
# Start-up time of the launcher, from starting the process to the first frame that shows the
# quick check's answer, and where it goes. The home folder's game folder holds the demo site's
# whole client, up to date, so the quick check answers "ready" as for a player whose game needs
# nothing. The first run starts in a fresh home folder (the first start on a machine: no media
# registry, no page cache) and is shown apart; the others start again in that home folder, as a
# player does every day, and give the medians.
#
#   bench/app/startup/startup.sh [RUNS]     (default 10; builds in build-bench)
#
# The steps, each from the end of the one before (milliseconds):
#   load     the executable is loaded and main() runs
#   serve    shell, window and web process are made and the web process asks for the page
#   script   the page is parsed and its script sends its first command
#   ask      the page registers its listener and asks for the folder and the installation
#   check    the quick check (catalogue fetch and folder check)
#   draw     the answer reaches the page and is drawn
# and the totals: the page's first frame and the frame with the answer, from the process start.
# The launcher runs on a session bus of the benchmark's own, as on a desktop.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
runs=${1:-10}
. "$root/bench/app/startup/launcher_bench.sh"
on_virtual_display "$0" "$@"

begin_launcher_bench startup
new_home home

ms() { echo $(( ($2 - $1) / 1000000 )); }
names=(load serve script ask check draw first-frame answer-frame)
declare -A figures
for run in $(seq 0 "$runs"); do
  start=$(date +%s%N)
  run_probe
  marks=(main first-answer first-command check-call check-answer page-answer-frame)
  times=("$start")
  for name in "${marks[@]}"; do
    at=$(mark "$name")
    if [ -z "$at" ]; then echo "run $run: no mark $name"; cat "$work/out" "$work/err"; exit 1; fi
    times+=("$at")
  done
  line="run $run:"
  values=()
  for i in 0 1 2 3 4 5; do values+=("$(ms "${times[$i]}" "${times[$((i + 1))]}")"); done
  values+=("$(ms "$start" "$(mark page-first-frame)")" "$(ms "$start" "${times[6]}")")
  if [ "$run" = 0 ]; then line="first start:"; fi
  for i in "${!names[@]}"; do
    [ "$run" = 0 ] || figures[${names[$i]}]+="${values[$i]} "
    line+=" ${names[$i]} ${values[$i]}"
  done
  echo "$line ms ($(awk '$1 == "page-answer-frame" {$1 = $2 = ""; print substr($0, 3)}' "$work/out"))"
done

summary="median over $runs runs after the first:"
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  summary+=" $name $(median ${figures[$name]})"
done
echo "$summary ms"
echo "load: $(uptime)"
