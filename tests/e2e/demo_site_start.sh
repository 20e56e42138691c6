# Sourced by the end-to-end scripts: ports that the system hands out, and the demo site on one.
#
#   free_port
# Prints a loopback port that was free a moment ago, chosen by the system (port 0), never the
# port of scripts/run's demo site. For a server that must keep its port across restarts (the
# page's storage belongs to its origin); a server that can report its port should take port 0
# itself.
#
#   start_demo_site DEMO_SITE WORK [OPTION...]
# Makes its certificates in WORK/pki, writes its output to WORK/site.out and WORK/site.err,
# adds its process to the array `pids` and sets `site_port`; ends the script when it cannot start.
free_port() {
  node -e '
    const net = require("net");
    const ask = () => {
      const server = net.createServer();
      server.listen(0, "127.0.0.1", () => {
        const { port } = server.address();
        server.close(() => (port === 48443 ? ask() : console.log(port)));
      });
    };
    ask();'
}

start_demo_site() {
  local demo_site=$1 work=$2 site
  shift 2
  site_port=
  # The site takes a port from the system and prints its origin once it listens.
  "$demo_site" --pki "$work/pki" --port 0 "$@" >"$work/site.out" 2>"$work/site.err" &
  site=$!
  pids+=("$site")
  for _ in $(seq 1200); do  # 60 s: a busy machine is slow
    site_port=$(sed -n 's|^demo site: https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/site.out" 2>/dev/null)
    [ -n "$site_port" ] && break
    kill -0 "$site" 2>/dev/null || break
    sleep 0.05
  done
  if [ -n "$site_port" ] && curl -sf --max-time 60 --cacert "$work/pki/ca.pem" -o /dev/null \
      "https://127.0.0.1:$site_port/updater/manifest.json"; then
    return 0
  fi
  echo "FAIL - the demo site does not start"
  cat "$work/site.err"
  exit 1
}

# For a site started with --hold-objects "$WORK/hold" (object_hold.hpp), so that a test acts in
# the middle of a transfer whatever the machine's speed:
#
#   hold_objects [DIGEST...]
# From now on holds every object's answer halfway, or only those of the DIGESTs.
#
#   objects_held [SECONDS]
# True once the site holds an answer taken up after hold_objects (default 90 s: a busy machine
# is slow); fails after SECONDS.
#
#   release_objects
# Lets every held answer, and every later one, go.
#
#   object_digest PATH
# Prints the SHA-256 that the site's catalogue lists for PATH.
hold_objects() {
  held_before=$(grep -c '^demo site: holding objects/' "$work/site.out" 2>/dev/null || true)
  # Written whole and then renamed: the site never reads a list cut short.
  printf '%s\n' "$@" >"$work/hold.part"
  mv "$work/hold.part" "$work/hold"
}

objects_held() {  # [SECONDS]
  local deadline=$((SECONDS + ${1:-90}))
  while ((SECONDS < deadline)); do
    [ "$(grep -c '^demo site: holding objects/' "$work/site.out" || true)" -gt "${held_before:-0}" ] && return 0
    sleep 0.05
  done
  return 1
}

release_objects() { rm -f "$work/hold"; }

object_digest() {  # PATH
  curl -sf --max-time 60 --cacert "$work/pki/ca.pem" "https://127.0.0.1:$site_port/updater/manifest.json" |
    node -e '
      const files = JSON.parse(require("fs").readFileSync(0, "utf8")).files;
      const file = files.find((f) => f.path === process.argv[1]);
      if (!file) process.exit(1);
      console.log(file.sha256);' "$1"
}
