#!/usr/bin/env bash
# The demo site's object hold (--hold-objects GATE), which the end-to-end tests use to act in the
# middle of a transfer: a held answer has sent half of its body and goes no further until the
# gate file is removed, then ends with the object's exact bytes; without the file every object
# goes whole; a gate that lists digests holds only those; a client that goes away is let go and
# the site serves on; the site ends on SIGTERM while it holds an answer.
#
#   demo_hold_test.sh DEMO_SITE
#
# Every wait is for the site's or curl's own signal (a line, a file's size, a process's end),
# bounded by a minute: a busy machine is slow.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
demo_site=$1

. "$root/tests/scripts/script_test.sh"
begin_script_test demo-hold
pids=()
. "$root/tests/e2e/demo_site_start.sh"

gate=$work/hold
start_site() {
  pids=()
  start_demo_site "$demo_site" "$work" --hold-objects "$gate"
  site=${pids[0]}
  children+=("$site")
}

# until SECONDS COMMAND...: true once the command succeeds, false when SECONDS pass first.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  while ((SECONDS < deadline)); do
    "$@" && return 0
    sleep 0.05
  done
  "$@"
}

# The catalogue's digest and size of PATH.
catalogue() {  # PATH
  curl -sf --max-time 60 --cacert "$work/pki/ca.pem" "https://127.0.0.1:$site_port/updater/manifest.json" |
    node -e '
      const file = JSON.parse(require("fs").readFileSync(0, "utf8")).files.find((f) => f.path === process.argv[1]);
      console.log(file.sha256, file.size);' "$1"
}

# Fetches DIGEST into WORK/DIGEST in the background, writing each piece as it arrives; sets `fetch`.
fetch_in_background() {  # DIGEST
  rm -f "$work/$1"
  curl -sf -N --max-time 300 --cacert "$work/pki/ca.pem" -o "$work/$1" \
    "https://127.0.0.1:$site_port/updater/objects/$1" &
  fetch=$!
  children+=("$fetch")
}
fetch_whole() {  # DIGEST
  curl -sf --max-time 60 --cacert "$work/pki/ca.pem" -o "$work/$1" "https://127.0.0.1:$site_port/updater/objects/$1"
}
said() { grep -q -x -F "demo site: $1 objects/$2" "$work/site.out"; }
size_of() { stat -c %s "$work/$1" 2>/dev/null || echo 0; }
at_least_half() { [ "$(size_of "$1")" -ge $(($2 / 2)) ]; }
running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }
whole() { [ "$(sha256sum "$work/$1" | cut -d' ' -f1)" = "$1" ]; }
fetch_status=
fetch_ends() {  # sets fetch_status
  until_true 60 ended "$fetch" || return 1
  fetch_status=0
  wait "$fetch" || fetch_status=$?
}

start_site
read -r big big_size < <(catalogue Textures/Corvel_0.utx)
read -r small small_size < <(catalogue Maps/20_16.unr)

echo "# a held answer"
touch "$gate"
fetch_in_background "$big"
expect "the site says it holds the object" until_true 60 said holding "$big"
expect "the client has received half of the body" until_true 60 at_least_half "$big" "$big_size"
expect "but not all of it" test "$(size_of "$big")" -lt "$big_size"
expect "the transfer goes on" running "$fetch"
rm -f "$gate"
expect "the transfer ends once the gate is removed" fetch_ends
expect "without an error" test "$fetch_status" = 0
expect "with the object's bytes (its SHA-256 is the catalogue's)" whole "$big"

echo "# no gate file: objects go whole"
expect "an object is fetched while no gate file exists" fetch_whole "$small"
expect "whole" whole "$small"
expect "and never held" bash -c "! grep -q -F 'objects/$small' '$work/site.out'"

echo "# a gate that lists a digest holds that object only"
printf '%s\n' "$big" >"$gate"
expect "another object goes whole while the gate exists" fetch_whole "$small"
expect "with its bytes" whole "$small"
fetch_in_background "$big"
expect "the listed object is held" until_true 60 said holding "$big"
expect "its transfer goes on" running "$fetch"
rm -f "$gate"
expect "and ends once the gate is removed" fetch_ends
expect "with the object's bytes" whole "$big"

echo "# a client that goes away while held"
# Its holding line is the second for this object; the first is the case above.
holds_before=$(grep -c -x -F "demo site: holding objects/$big" "$work/site.out")
touch "$gate"
fetch_in_background "$big"
held_again() { [ "$(grep -c -x -F "demo site: holding objects/$big" "$work/site.out")" -gt "$holds_before" ]; }
expect "the object is held" until_true 60 held_again
kill "$fetch"
wait "$fetch" 2>/dev/null || true
expect "the site lets the held answer go" until_true 60 said dropped "$big"
expect "the site runs on" running "$site"
rm -f "$gate"
expect "and serves the object again" fetch_whole "$big"
expect "whole" whole "$big"

echo "# SIGTERM while an answer is held"
touch "$gate"
fetch_in_background "$small"
expect "the object is held" until_true 60 said holding "$small"
kill -TERM "$site"
expect "the site ends within 30 s of SIGTERM" until_true 30 ended "$site"
site_status=0
wait "$site" 2>/dev/null || site_status=$?
expect "with exit code 0" test "$site_status" = 0
expect "the held transfer ends with it" fetch_ends
expect "as a failed transfer" test "$fetch_status" != 0
expect "without the rest of the body" test "$(size_of "$small")" -lt "$small_size"

end_script_test
