# running_from PATH: whether any process runs the executable at PATH (as the kernel reports it in
# /proc/PID/exe). Processes whose executable cannot be read (other users', kernel threads) and
# processes that end during the look are passed over: find's complaints about them, and its exit
# status, are dropped, so only the list of executables it could read decides.
running_from() {
  { find /proc -mindepth 2 -maxdepth 2 -name exe -printf '%l\n' 2>/dev/null || true; } | grep -qxF -- "$1"
}
