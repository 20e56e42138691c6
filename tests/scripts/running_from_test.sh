#!/usr/bin/env bash
# scripts/lib/running_from.sh: a process started from a copy at a given path is seen while it
# runs and not after it ends, under the same shell options as scripts/run, with /proc holding
# entries that cannot be read (other users' processes, kernel threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/running_from.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelvora-running-from-XXXXXX")
child=
finish() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

installed="$work/demo-install/zelvora-launcher"
mkdir -p "$work/demo-install"
cp "$(command -v sleep)" "$installed"
failures=0
check() {
  if "$@"; then echo "ok: ${*:2}"; else echo "FAILED: ${*:2}"; failures=$((failures + 1)); fi
}
expect_running() { running_from "$installed"; }
expect_not_running() { ! running_from "$installed"; }
expect_other_not_running() { ! running_from "$work/zelvora-launcher"; }

check expect_not_running "nothing runs from the path before the start"
"$installed" 600 &
child=$!
# The child has become the copy once /proc says so; until then it may still be this shell.
for _ in $(seq 200); do
  [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$installed" ] && break
  sleep 0.05
done
check expect_running "the copy is seen while it runs"
# Only the exact path counts: a process of the same file name elsewhere does not.
check expect_other_not_running "a path where nothing runs is not seen"
kill "$child"
wait "$child" 2>/dev/null || true
child=
check expect_not_running "the copy is not seen once it has ended"

echo "$((4 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
