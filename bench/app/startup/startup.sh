#!/usr/bin/env bash
# Start-up time of the launcher: from starting the process to the loopback server's first
# answer (the page itself) and to the page's first command (its script is running and the
# bridge works). Each run gets a fresh home folder, as on a first start.
#
#   bench/app/startup/startup.sh [RUNS]     (default 10; builds bench_startup_probe in build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
. "$root/scripts/lib/build_jobs.sh"
build_jobs_from_args  # CMAKE_BUILD_PARALLEL_LEVEL, else every core
runs=${1:-10}
"$root/scripts/setup"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVORA_BUILD_BENCH=ON \
  -DZELVORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target bench_startup_probe >/dev/null

export PROBE="$build/bench_startup_probe" RUNS=$runs
"$root/scripts/with-display" --screen 1280x1024x24 bash -c '
  set -euo pipefail
  work=$(mktemp -d /tmp/zelvora-startup-XXXXXX)
  trap "rm -rf $work" EXIT
  answers=() commands=()
  for run in $(seq "$RUNS"); do
    home=$work/home-$run
    mkdir -p "$home"
    start=$(date +%s%N)
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
      timeout 30 "$PROBE" >"$work/out" 2>"$work/err" || true
    answer=$(awk "/^first-answer/ {print \$2}" "$work/out")
    command=$(awk "/^first-command/ {print \$2}" "$work/out")
    if [ -z "$answer" ] || [ -z "$command" ]; then echo "run $run: no figure"; cat "$work/err"; exit 1; fi
    answers+=($(( (answer - start) / 1000000 )))
    commands+=($(( (command - start) / 1000000 )))
    echo "run $run: first answer ${answers[-1]} ms, first command ${commands[-1]} ms"
  done
  median() { printf "%s\n" "$@" | sort -n | awk "{v[NR]=\$1} END {print v[int((NR+1)/2)]}"; }
  echo "median over $RUNS runs: first answer $(median "${answers[@]}") ms, first command $(median "${commands[@]}") ms"
'
