#!/usr/bin/env bash
# The page's first frame with the quick check's answer, in Debian's Chromium (first_frame.mjs).
#
#   bench/ui/first_frame.sh [RUNS]     (default 15; builds page_server in build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/setup"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVORA_BUILD_BENCH=ON \
  -DZELVORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel --target page_server >/dev/null
ZELVORA_PAGE_SERVER="$build/page_server" exec node "$root/bench/ui/first_frame.mjs" "$@"
