# running_from PATH: whether any process runs the executable at PATH (as the kernel reports it in
# /proc/PID/exe). Processes whose executable cannot be read (other users', kernel threads) and
# processes that end during the look are passed over; the answer never depends on them.
running_from() {
  local want=$1 exe target
  for exe in /proc/[0-9]*/exe; do
    target=$(readlink "$exe" 2>/dev/null) || continue
    [ "$target" = "$want" ] && return 0
  done
  return 1
}
