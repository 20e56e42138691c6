# Sourced by the end-to-end scripts that drive the real page through its observer
# (real_page/observer.js), after e2e_common.sh and drag_window.sh. The launcher's standard output
# is in `out`, its process in `pid`, its window in `window`, screenshots go to `shots`.
#
#   prepare_observed_page PAGE_SOURCE OBSERVER FOLDER
# The page folder: the real files of PAGE_SOURCE (ui/), the observer's script tag added to the
# markup.
#
#   begin_step · wait_state DESCRIPTION CONDITION [SECONDS] · field EXPRESSION
# The page's reports since the last step began; a wait for one that satisfies CONDITION, kept
# in `state`; a value of that state.
#
#   click CONTROL_ID · screenshot NAME

prepare_observed_page() {  # PAGE_SOURCE OBSERVER FOLDER
  mkdir -p "$3"
  cp "$1/updater.js" "$1/updater.css" "$3/"
  cp "$2" "$3/e2e.js"
  sed 's#</body>#  <script type="module" src="e2e.js"></script>\n</body>#' "$1/index.html" >"$3/index.html"
}

# The page's reports since the last step began, one JSON state a line.
reports_from=0
states() { tail -n +"$((reports_from + 1))" "$out" | sed -n 's/^E2E-MARK //p'; }
begin_step() { reports_from=$(wc -l <"$out"); }

# Waits until a state reported since the step began satisfies CONDITION (a JavaScript
# expression over the state `s`) and keeps it in $state; fails after SECONDS (default 90: a
# busy machine is slow).
state=
wait_state() {  # DESCRIPTION CONDITION [SECONDS]
  local description=$1 condition=$2 seconds=${3:-90}
  # Bounded by the clock, not by a number of polls: each poll starts node, which a busy machine
  # makes slow.
  local deadline=$((SECONDS + seconds))
  while ((SECONDS < deadline)); do
    local found
    if found=$(states | node -e '
      const condition = new Function("s", `return (${process.argv[1]});`);
      const lines = require("fs").readFileSync(0, "utf8").split("\n").filter(Boolean);
      const found = lines.map((line) => JSON.parse(line)).find((s) => { try { return condition(s); } catch { return false; } });
      if (!found) process.exit(1);
      process.stdout.write(JSON.stringify(found));' "$condition"); then
      state=$found
      ok "$description"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  not_ok "$description"
  echo "       last state: $(states | tail -n1)"
  return 1
}
field() { node -e 'const s = JSON.parse(process.argv[1]); process.stdout.write(String(new Function("s", `return (${process.argv[2]});`)(s)));' "$state" "$1"; }

screenshot() { import -window "$window" "$shots/$1" 2>/dev/null || not_ok "screenshot $1"; }

# Clicks a control at the centre the page reported for it (the window is unscaled: CSS pixels
# are device pixels).
click() {  # CONTROL_ID
  local x y
  x=$(field "s.controls['$1'].x") && y=$(field "s.controls['$1'].y") || return 1
  read -r wx wy < <(window_origin "$window")
  begin_step
  xdotool mousemove $((wx + x)) $((wy + y)) click 1
}
