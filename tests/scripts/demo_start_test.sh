#!/usr/bin/env bash
# A second scripts/run while the demo runs: scripts/lib/port_in_use.sh tells a listener that the
# demo site's 127.0.0.1 port would collide with from one it would not, and scripts/run, finding
# its port taken or a launcher running from its installed copy, says so in one line and ends
# with build-demo exactly as it was, before it sets up or builds anything.
#
# scripts/run runs from a copy of the scripts in a scratch tree whose setup, demo-release,
# cmake and demo site only note that they were called: the real build never starts, and a
# start that goes on shows in that note. Every port comes from the system.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/port_in_use.sh"

. "$root/tests/scripts/script_test.sh"
begin_script_test demo-start

skip() { echo "skipped: $*"; }

# ---- Sockets from the system.
cat >"$work/sockets.js" <<'JS'
// node sockets.js listen ADDRESS PORT | free | connection: prints a port once it is held (or,
// for "free", once it was free a moment ago) and holds it until killed.
const net = require("net");
const [mode, address, port] = process.argv.slice(2);
const fail = (error) => { console.error(error.message); process.exit(1); };
if (mode === "listen") {
  const server = net.createServer();
  server.on("error", fail);
  server.listen(Number(port), address, () => console.log(server.address().port));
} else if (mode === "free") {
  const server = net.createServer();
  server.on("error", fail);
  server.listen(0, "127.0.0.1", () => {
    const found = server.address().port;
    server.close(() => { console.log(found); process.exit(0); });
  });
} else {
  // A connection's own end: its port is no listener's.
  const server = net.createServer();
  server.on("error", fail);
  server.listen(0, "127.0.0.1", () => {
    const client = net.connect(server.address().port, "127.0.0.1", () => console.log(client.localPort));
    client.on("error", fail);
  });
}
JS
# sockets MODE [ADDRESS PORT]: runs sockets.js and sets `held_port` once it reports, and
# `holder` to its process; fails when it cannot (an address this machine lacks).
sockets() {
  local out
  out=$(mktemp "$work/sockets-XXXXXX")
  node "$work/sockets.js" "$@" >"$out" 2>/dev/null &
  holder=$!
  children+=("$holder")
  held_port=
  for _ in $(seq 1200); do  # 60 s: a busy machine is slow
    held_port=$(head -n1 "$out")
    [ -n "$held_port" ] && return 0
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.05
  done
  # It may have printed its port just before it ended.
  held_port=$(head -n1 "$out")
  [ -n "$held_port" ]
}
release() { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
in_use() { port_in_use "$held_port"; }
not_in_use() { ! port_in_use "$held_port"; }

echo "# port_in_use"
# Listeners that 127.0.0.1:PORT collides with.
for address in 127.0.0.1 0.0.0.0 :: ::ffff:127.0.0.1; do
  if sockets listen "$address" 0; then
    check in_use "a listener on $address holds its port"
  else
    skip "no listener on $address on this machine"
  fi
  release
done
sockets listen 127.0.0.1 0
release
check not_in_use "a port is free once its listener has gone"
# Another loopback address does not collide: its port, free a moment ago on 127.0.0.1, stays free.
sockets free
if sockets listen 127.0.0.2 "$held_port"; then
  check not_in_use "a listener on 127.0.0.2 leaves 127.0.0.1's port free"
else
  skip "no listener on 127.0.0.2 on this machine"
fi
release
sockets connection
check not_in_use "the port of a connection's own end is no listener's"
release

# ---- scripts/run in a scratch tree.
tree="$work/tree"
stubs="$work/stubs"
calls="$work/calls"
mkdir -p "$tree/scripts/lib" "$stubs"
cp "$root/scripts/run" "$tree/scripts/"
cp "$root"/scripts/lib/*.sh "$tree/scripts/lib/"
stub() {  # PATH: an executable that notes its call and succeeds
  printf '#!/bin/sh\necho "$0 $*" >>"%s"\n' "$calls" >"$1"
  chmod +x "$1"
}
stub "$tree/scripts/setup"
stub "$tree/scripts/demo-release"
stub "$stubs/cmake"
build="$tree/build-demo"
mkdir -p "$build/demo-install" "$build/demo-pki" "$build/demo-release"
stub "$build/demo_site"
installed="$build/demo-install/zelvora-launcher"
cp "$(command -v sleep)" "$installed"
printf 'the current build\n' >"$build/zelvora-launcher"
printf 'certificate authority\n' >"$build/demo-pki/ca.pem"
printf 'release\n' >"$build/demo-release/Launcher.exe"

# Every name under build-demo with the bytes of every file.
snapshot() { (cd "$build" && find . | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
before=$(snapshot)
# start PORT: runs the scratch scripts/run with the demo on PORT; sets `status` and `said`.
start() {
  status=0
  DEMO_PORT=$1 PATH="$stubs:$PATH" "$tree/scripts/run" >"$work/run.out" 2>"$work/run.err" </dev/null || status=$?
  said=$(cat "$work/run.out" "$work/run.err")
}
unchanged() { [ "$(snapshot)" = "$before" ]; }
nothing_called() { [ ! -s "$calls" ]; }
refused() { [ "$status" -ne 0 ]; }
said_one_line() {  # what was said is one line that matches the pattern `expected`
  [ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] && [[ "$said" == $expected ]] || { echo "       said: $said"; return 1; }
}

echo "# scripts/run while its port is held"
sockets listen 127.0.0.1 0
start "$held_port"
check refused "the second start ends with a failure"
expected="scripts/run: port $held_port is in use*"
check said_one_line "it says in one line that port $held_port is in use"
check unchanged "build-demo is byte for byte as it was"
check nothing_called "nothing was set up, built or started"
release

echo "# scripts/run while a launcher runs from the installed copy"
sockets free
free_port=$held_port
"$installed" 600 &
launcher=$!
children+=("$launcher")
# The launcher has become the installed copy once /proc says so; until then it is this shell.
for _ in $(seq 1200); do  # 60 s: a busy machine is slow
  [ "$(readlink "/proc/$launcher/exe" 2>/dev/null)" = "$installed" ] && break
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.05
done
start "$free_port"
check refused "the second start ends with a failure"
expected="scripts/run: the demo is already running (a launcher runs from $installed)*"
check said_one_line "it says in one line that a launcher runs from the installed copy"
check unchanged "build-demo is byte for byte as it was"
check nothing_called "nothing was set up, built or started"
kill "$launcher" 2>/dev/null || true
wait "$launcher" 2>/dev/null || true

echo "# scripts/run with the demo not running"
start "$free_port"
goes_on() { grep -q "scripts/setup" "$calls"; }
check goes_on "the start goes on to set up and build"

end_script_test
