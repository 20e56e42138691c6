# Sourced by the end-to-end scripts: their scratch folder, home folders, checks and waits.
#
#   begin_e2e NAME
# Makes the scratch folder `work` (/tmp/zelvora-NAME-XXXXXX) and the array `pids`; on exit every
# process in `pids` is ended and the folder removed.
#
#   use_home FOLDER
# Makes FOLDER a fresh home folder (configuration, data, cache and a private runtime folder) and
# exports it as HOME and the XDG folders, so each run starts as on a new machine.
#
#   check DESCRIPTION COMMAND...    ok DESCRIPTION    not_ok DESCRIPTION
# Print "ok   - ..." or "FAIL - ..."; each failure adds one to `failures`.
#
#   wait_window PID SECONDS
# Prints the program's visible window (titled `title`) once it appears; fails when the program
# ends or after SECONDS.
#
#   wait_exit PID
# Waits up to 60 s (a busy machine is slow) for the process to end and sets exit_code to its
# code, or to "running".
#
#   write_stand_in_game FILE SECONDS
# Writes the stand-in game: it records its folder, its argument count and its process in the
# file named by ZELVORA_E2E_GAME_MARK (exported as WORK/game-started), then stays alive for
# SECONDS so that it counts as running.

begin_e2e() {  # NAME
  work=$(mktemp -d "/tmp/zelvora-$1-XXXXXX")
  pids=()
  trap end_e2e EXIT
}

end_e2e() {
  # A process that has already ended is no reason to keep the folder (nor, under set -e, to stop here).
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

use_home() {  # FOLDER
  mkdir -p "$1/config" "$1/data" "$1/cache" "$1/runtime"
  chmod 700 "$1/runtime"
  export HOME=$1 XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache
  export XDG_RUNTIME_DIR=$1/runtime
}

failures=0
ok() { echo "ok   - $1"; }
not_ok() { echo "FAIL - $1"; failures=$((failures + 1)); }
check() {  # DESCRIPTION COMMAND...
  local description=$1
  shift
  if "$@"; then ok "$description"; else not_ok "$description"; fi
}

wait_window() {  # PID SECONDS
  local pid=$1 id
  for _ in $(seq $(($2 * 20))); do
    id=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# Runs in the calling shell, not in a command substitution, so that wait sees the child.
wait_exit() {  # PID
  local pid=$1
  exit_code=running
  for _ in $(seq 1200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      exit_code=$?
      return
    fi
    sleep 0.05
  done
}

write_stand_in_game() {  # FILE SECONDS
  export ZELVORA_E2E_GAME_MARK=$work/game-started
  cat >"$1" <<GAME
#!/bin/sh
printf '%s %s %s\n' "\$PWD" "\$#" "\$\$" > "\$ZELVORA_E2E_GAME_MARK.part" && mv "\$ZELVORA_E2E_GAME_MARK.part" "\$ZELVORA_E2E_GAME_MARK"
exec sleep $2
GAME
}
