# running_from PATH: whether any process runs the executable at PATH (as the kernel reports it in
# /proc/PID/exe). A process whose file at PATH was replaced or removed while it runs still counts:
# the kernel then reports "PATH (deleted)". A process of any other file, deleted or not, does not.
# Processes whose executable cannot be read (other users', kernel threads) and processes that end
# during the look are passed over: find's complaints about them, and its exit status, are
# dropped, so only the list of executables it could read decides.
running_from() {
  { find /proc -mindepth 2 -maxdepth 2 -name exe -printf '%l\n' 2>/dev/null || true; } |
    grep -qxF -e "$1" -e "$1 (deleted)"
}

# wait_while_running_from PATH [SECONDS]: returns once no process runs from PATH, looking again
# every SECONDS (1 unless given).
wait_while_running_from() {
  while running_from "$1"; do sleep "${2:-1}"; done
}
