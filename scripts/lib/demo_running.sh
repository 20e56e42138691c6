# demo_already_running INSTALLED PORT: when the demo of scripts/run runs already, prints in one
# line what shows it and succeeds: a launcher runs from INSTALLED (the installed copy, also one
# whose file was replaced while it runs), or PORT is taken, by the demo's site or by another
# program. Otherwise fails and prints nothing.
. "$(dirname "${BASH_SOURCE[0]}")/running_from.sh"
. "$(dirname "${BASH_SOURCE[0]}")/port_in_use.sh"

demo_already_running() {
  if running_from "$1"; then
    echo "the demo is already running (a launcher runs from $1); nothing was changed"
  elif port_in_use "$2"; then
    echo "port $2 is in use (by the demo already running, or by another program); nothing was changed"
  else
    return 1
  fi
}
