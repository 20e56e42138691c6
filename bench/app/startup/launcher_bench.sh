# Sourced by the launcher benchmarks (startup.sh, idle.sh): a virtual display, the local demo
# site with its client installed in a game folder, and runs of the probe launcher
# (bench_startup_probe) in a fresh home folder each.
#
# The caller sets `root` (the project), calls on_virtual_display "$0" "$@" and then
# begin_launcher_bench.

# The scratch folder and the home folders are those of the end-to-end tests.
. "$root/tests/e2e/e2e_common.sh"

# Runs the calling script again under scripts/with-display (a virtual display whose number the
# server picks itself, ended with the script), unless it already runs there.
on_virtual_display() {  # SCRIPT [ARGUMENT...]
  [ -n "${ZELVORA_BENCH_ON_DISPLAY:-}" ] && return 0
  export ZELVORA_BENCH_ON_DISPLAY=1
  exec "$root/scripts/with-display" --screen 1280x1024x24 "$@"
}

# Makes the scratch folder `work` (removed on exit, with every process in `pids` ended), builds,
# and starts a session bus and the demo site with its client.
begin_launcher_bench() {  # NAME
  begin_e2e "$1"
  build_launcher_bench
  start_session_bus
  start_site_with_client
}

# Builds the probe and the demo site in build-bench, unless ZELVORA_BENCH_BUILD names a build
# folder that already holds them (scripts/bench builds them before it starts the benchmark); sets
# `probe` and `demo_site`.
build_launcher_bench() {
  local build=${ZELVORA_BENCH_BUILD:-}
  if [ -z "$build" ]; then
    build="$root/build-bench"
    . "$root/scripts/lib/build_jobs.sh"
    build_jobs_from_args  # CMAKE_BUILD_PARALLEL_LEVEL, else every core
    "$root/scripts/setup" >/dev/null
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELVORA_BUILD_BENCH=ON \
      -DZELVORA_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --parallel "$jobs" --target bench_startup_probe demo_site >/dev/null
  fi
  # BENCH_PROBE: another build of the probe, for a before/after comparison.
  probe=${BENCH_PROBE:-$build/bench_startup_probe}
  demo_site=$build/demo_site
}

# The display server's process: scripts/with-display starts it beside the benchmark script.
display_server_pid() { pgrep -P "$PPID" -x Xvfb; }

# A session bus of our own, as a desktop has one (without it every start tries to launch one);
# sets DBUS_SESSION_BUS_ADDRESS.
start_session_bus() {
  local started
  started=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$started")
  export DBUS_SESSION_BUS_ADDRESS
  pids+=("$(sed -n 2p <<<"$started")")
}

# A demo site with its client installed once in DIR/game, the site started with OPTIONs (DIR is
# $work when not given; its certificates and output go there too); sets `site`, `ca` and `game`,
# which the runs after it use.
start_site_with_client() {  # [DIR [OPTION...]]
  local dir=${1:-$work}
  [ $# -eq 0 ] || shift
  mkdir -p "$dir"
  . "$root/tests/e2e/demo_site_start.sh"
  start_demo_site "$demo_site" "$dir" "$@"
  site=https://127.0.0.1:$site_port
  ca=$dir/pki/ca.pem
  game=$dir/game
  node "$root/bench/app/startup/install_demo_client.mjs" "$site" "$ca" "$game" >/dev/null
}

# A launcher release of version 99.0.0 in DIR (description and executable), signed with a key
# made for this run; sets `release_key` to its public half, which run_probe then passes on so
# that the launcher offers that release.
write_signed_release() {  # DIR
  mkdir -p "$1"
  (umask 077; openssl genpkey -algorithm ed25519 -out "$1/release-key.pem")
  printf 'a newer launcher' >"$1/Launcher.exe"
  "$root/scripts/sign-release" "$1/release-key.pem" 99.0.0 "$1/Launcher.exe" >"$1/zelvora-updater-release.json"
  release_key=$(openssl pkey -in "$1/release-key.pem" -pubout -outform DER | tail -c 32 | base64 | tr '+/' '-_' | tr -d '=\n')
}

# A fresh home folder with the installed client ($game) as its default game folder, exported as
# HOME and the XDG folders:
#   new_home NAME [MOTION]   MOTION "reduced" turns the desktop's animations off, which the page
#                            sees as a request for reduced motion. Sets `home`.
new_home() {
  home=$work/$1
  use_home "$home"
  mkdir -p "$home/data/com.zelvora.updater"
  cp -r "$game" "$home/data/com.zelvora.updater/game"
  if [ "${2:-full}" = reduced ]; then
    mkdir -p "$home/config/gtk-3.0"
    printf '[Settings]\ngtk-enable-animations=false\n' >"$home/config/gtk-3.0/settings.ini"
  fi
}

# Runs the probe in the current home folder against $site (trusting $release_key's releases when
# it is set), output in $work/out: in the background with --stay (sets `launcher_pid`), else to
# its end.
release_key=
run_probe() {  # [--stay]
  local env=(LANGUAGE=en_US LANG=C.UTF-8)
  local args=("$site" "$ca")
  [ -z "$release_key" ] || args+=("$release_key")
  if [ "${1:-}" = --stay ]; then
    env "${env[@]}" "$probe" --stay "${args[@]}" >"$work/out" 2>"$work/err" &
    launcher_pid=$!
    pids+=("$launcher_pid")
  else
    env "${env[@]}" timeout 60 "$probe" "${args[@]}" >"$work/out" 2>"$work/err" || true
  fi
}

# The time of the probe's mark NAME in $work/out, in nanoseconds (empty when absent).
mark() { awk -v name="$1" '$1 == name {print $2; exit}' "$work/out"; }

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
