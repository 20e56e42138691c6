# Sourced by the end-to-end scripts: starts the demo site on a free random port.
#   start_demo_site DEMO_SITE WORK [OPTION...]
# Makes its certificates in WORK/pki, writes its output to WORK/site.out and WORK/site.err,
# adds its process to the array `pids` and sets `site_port`; ends the script when no port works.
start_demo_site() {
  local demo_site=$1 work=$2 port site
  shift 2
  site_port=
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 30000))
    "$demo_site" --pki "$work/pki" --port "$port" "$@" >"$work/site.out" 2>"$work/site.err" &
    site=$!
    for _ in $(seq 100); do
      grep -q '^demo site:' "$work/site.out" 2>/dev/null && break
      kill -0 "$site" 2>/dev/null || break
      sleep 0.05
    done
    sleep 0.2
    if kill -0 "$site" 2>/dev/null && curl -sf --cacert "$work/pki/ca.pem" -o /dev/null \
        "https://127.0.0.1:$port/updater/manifest.json"; then
      pids+=("$site")
      site_port=$port
      return 0
    fi
    kill "$site" 2>/dev/null
    wait "$site" 2>/dev/null
  done
  echo "FAIL - the demo site does not start"
  cat "$work/site.err"
  exit 1
}
