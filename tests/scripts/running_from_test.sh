#!/usr/bin/env bash
# scripts/lib/running_from.sh: a process started from a copy at a given path is seen while it
# runs and not after it ends, also when the file at that path is replaced or removed under it
# (as a second scripts/run or a self-update does), under the same shell options as scripts/run,
# with /proc holding entries that cannot be read (other users' processes, kernel threads).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/running_from.sh"

. "$root/tests/scripts/script_test.sh"
begin_script_test running-from

installed="$work/demo-install/zelvora-launcher"
mkdir -p "$work/demo-install"
sleep_program=$(command -v sleep)
cp "$sleep_program" "$installed"
expect_running() { running_from "$installed"; }
expect_not_running() { ! running_from "$installed"; }
expect_other_not_running() { ! running_from "$work/zelvora-launcher"; }

# start_from PATH: runs PATH (a copy of sleep) for ten minutes; sets `child`. The child has
# become PATH once /proc says so; until then it may still be this shell.
start_from() {
  "$1" 600 &
  child=$!
  children+=("$child")
  for _ in $(seq 1200); do  # 60 s: a busy machine is slow
    [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  echo "FAILED: $1 does not start"
  exit 1
}
stop() {
  kill "$1"
  wait "$1" 2>/dev/null || true
}
# The file at the path replaced the way scripts/run installs the launcher: a copy moved over it.
replace_installed() { cp "$sleep_program" "$installed.tmp" && mv "$installed.tmp" "$installed"; }

check expect_not_running "nothing runs from the path before the start"
start_from "$installed"
check expect_running "the copy is seen while it runs"
# Only the exact path counts: a process of the same file name elsewhere does not.
check expect_other_not_running "a path where nothing runs is not seen"
stop "$child"
check expect_not_running "the copy is not seen once it has ended"

# Replaced while it runs: the kernel now names the running file "PATH (deleted)".
start_from "$installed"
replace_installed
check expect_running "the copy is seen after its file was replaced"
waiter_waiting() { kill -0 "$waiter" 2>/dev/null; }
waiter_ended() {
  for _ in $(seq 600); do  # 60 s: a busy machine is slow
    kill -0 "$waiter" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
wait_while_running_from "$installed" 0.1 &
waiter=$!
children+=("$waiter")
# Ten looks or more: a wait that lost sight of the process would have ended by now.
sleep 1
check waiter_waiting "the wait goes on while the replaced copy runs"
stop "$child"
check waiter_ended "the wait ends once the replaced copy has ended"
check expect_not_running "the replaced copy is not seen once it has ended"

start_from "$installed"
rm "$installed"
check expect_running "the copy is seen after its file was removed"
stop "$child"
cp "$sleep_program" "$installed"

# Another file deleted while it runs is not the path: not one whose name starts with the path.
cp "$sleep_program" "$installed.old"
start_from "$installed.old"
rm "$installed.old"
check expect_not_running "a process of another deleted file is not seen"
stop "$child"

end_script_test
