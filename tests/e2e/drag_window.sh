# Sourced by the end-to-end scripts: a drag with the mouse that waits for the program instead of
# pausing for a fixed time, so that a busy machine only makes it slower.
#
#   drag_window WINDOW X Y DX DY
# Presses the first button at X Y (screen coordinates), waits until the program has begun to
# move its window, moves the pointer by DX DY, waits until WINDOW has followed and releases the
# button. Prints how far the window moved, as "DX,DY", once it has settled (at most a minute
# after each step).

window_origin() {  # WINDOW: prints "X Y"
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}

# Without a window manager GTK moves a window itself: when the move begins it maps a small
# input-only window at -100,-100 and takes the pointer there, and destroys it when the move ends.
# A move that began late would take the pointer's later place as its start, so the pointer stays
# where it was pressed until that window appears.
move_helper_windows() {
  xwininfo -root -children | grep -c ' 10x10+-100+-100 '
}

wait_origin() {  # WINDOW X Y SECONDS: true once the window is there
  local x y
  for _ in $(seq $(($4 * 10))); do
    read -r x y < <(window_origin "$1")
    [ "$x $y" = "$2 $3" ] && return 0
    sleep 0.1
  done
  return 1
}

drag_window() {
  local window=$1 x=$2 y=$3 dx=$4 dy=$5 x0 y0 x1 y1 helpers patience=5
  read -r x0 y0 < <(window_origin "$window")
  helpers=$(move_helper_windows)
  xdotool mousemove "$x" "$y" mousedown 1
  for _ in $(seq 600); do
    if [ "$(move_helper_windows)" -gt "$helpers" ]; then patience=60; break; fi
    sleep 0.1
  done
  # Once the move has begun the window follows the pointer; a minute covers a busy machine.
  xdotool mousemove $((x + dx / 2)) $((y + dy / 2))
  wait_origin "$window" $((x0 + dx / 2)) $((y0 + dy / 2)) "$patience"
  xdotool mousemove $((x + dx)) $((y + dy))
  wait_origin "$window" $((x0 + dx)) $((y0 + dy)) "$patience"
  xdotool mouseup 1
  # The release ends the move (and takes the small window away); the window stays where it is.
  for _ in $(seq $((patience * 10))); do
    [ "$(move_helper_windows)" -le "$helpers" ] && break
    sleep 0.1
  done
  read -r x1 y1 < <(window_origin "$window")
  echo "$((x1 - x0)),$((y1 - y0))"
}
