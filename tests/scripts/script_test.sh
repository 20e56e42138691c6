# Sourced by the tests of the scripts.
#
#   begin_script_test NAME
# A scratch folder in `work`, removed when the test ends, with every process whose id the test
# adds to `children` ended first.
#
#   at_finish COMMAND [ARGUMENT...]
# Runs the command when the test ends (also on a failure, or on SIGTERM, SIGINT or SIGHUP), after
# its children are told to end and before the scratch folder is removed; the last one given runs
# first (unmount before removing).
#
#   check COMMAND [ARGUMENT...]
# Runs the command; prints "ok: " or "FAILED: " and its arguments, and counts it in `passed` or
# `failures`.
#
#   end_script_test
# Prints the counts and fails when a check failed.

begin_script_test() {  # NAME
  work=$(mktemp -d "${TMPDIR:-/tmp}/zelvora-$1-XXXXXX")
  children=()
  finish_steps=()
  passed=0
  failures=0
  trap finish_script_test EXIT
  # bash skips the EXIT trap when a signal ends it; these end it through exit instead.
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

finish_script_test() {
  local i
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for ((i = ${#finish_steps[@]} - 1; i >= 0; i--)); do eval "${finish_steps[i]}" || true; done
  rm -rf "$work"
}

at_finish() {
  finish_steps+=("$(printf '%q ' "$@")")
}

check() {
  if "$@"; then echo "ok: ${*:2}"; passed=$((passed + 1)); else echo "FAILED: ${*:2}"; failures=$((failures + 1)); fi
}

end_script_test() {
  echo "$passed passed, $failures failed"
  [ "$failures" -eq 0 ]
}

#   expect DESCRIPTION COMMAND [ARGUMENT...]
# As check, for commands that take arguments of their own: prints "ok: " or "FAILED: " and the
# description.
expect() {
  local description=$1
  shift
  if "$@"; then echo "ok: $description"; passed=$((passed + 1)); else echo "FAILED: $description"; failures=$((failures + 1)); fi
}
