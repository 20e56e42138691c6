# Sourced by the end-to-end scripts that end the launcher's web process, after e2e_common.sh and
# page_driver.sh. The launcher's process is in `pid`.
#
#   web_process PARENT
# Prints the first process below PARENT named WebKitWebProcess; fails when there is none.
#
#   end_web_process DESCRIPTION
# Kills the launcher's web process and waits until it is gone, so the page's next reports are
# those of a page loaded after it; sets `ended_at` to that moment in milliseconds (the clock of
# the reports' epochMs), and begins a step.

web_process() {  # PARENT
  local parent=$1 child
  for child in $(ps -o pid= --ppid "$parent" 2>/dev/null); do
    if [ "$(cat "/proc/$child/comm" 2>/dev/null)" = WebKitWebProces ]; then echo "$child"; return 0; fi
    web_process "$child" && return 0
  done
  return 1
}

end_web_process() {  # DESCRIPTION
  local web
  if ! web=$(web_process "$pid"); then
    not_ok "$1: the launcher has a web process"
    return 1
  fi
  begin_step
  kill -KILL "$web"
  for _ in $(seq 600); do kill -0 "$web" 2>/dev/null || break; sleep 0.1; done
  ended_at=$(date +%s%3N)
  check "$1: the web process ended" bash -c "! kill -0 $web 2>/dev/null"
}
