#!/usr/bin/env bash
# scripts/setup beside another package installation: while another process holds a lock that
# apt-get needs, the set-up says once that it waits, and once the lock is let go installs what is
# still missing; it gives up when the wait is over its limit, saying so before apt-get's message,
# and any other failure of apt-get ends it at once. Two set-ups in one clone take turns at npm ci.
# scripts/lib/lock_held.sh sees the kinds of lock that apt and others take, also on a file that
# the one who looks cannot open.
#
# The lock cases run with the lock files in the scratch folder (on whatever file system TMPDIR is)
# and, where the test can mount an image (as root, with mkfs.btrfs), again on btrfs, in a
# subvolume as where /var is one: there stat gives a device that the kernel's table of locks
# does not use.
#
# scripts/setup runs from a copy in a scratch tree, with stand-ins for dpkg-query, apt-get,
# sudo, node and npm that keep their state in files, and lock files of the scratch tree in place
# of apt's. The stand-in apt-get takes its locks as apt-get does and fails as it does when one is
# held. The test lets a lock go only after the set-up has said that it waits, and marks the moment
# in the log of calls, so a call that needed the lock shows whether it came after.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# As root, the test runs in a mount namespace of its own, so that the image it mounts (and the
# loop device under it, which mount -o loop frees with the mount) goes away with the test, also
# when something kills it before its own clean-up runs.
if [ "$(id -u)" -eq 0 ] && [ -z "${ZELVORA_SETUP_TEST_OWN_MOUNTS:-}" ] &&
  unshare --mount --propagation private true 2>/dev/null; then
  ZELVORA_SETUP_TEST_OWN_MOUNTS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

. "$root/scripts/lib/lock_held.sh"
. "$root/tests/scripts/script_test.sh"
begin_script_test setup

# wait_for DESCRIPTION COMMAND...: returns once COMMAND succeeds; fails the test after 120 s (a
# busy machine is slow).
wait_for() {
  local description=$1
  shift
  for _ in $(seq 2400); do
    "$@" && return 0
    sleep 0.05
  done
  echo "FAILED: gave up waiting until $description"
  exit 1
}

# struct flock as 64-bit Linux lays it out: type, whence, start, length (0: to the end), pid.
flock_struct='pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 0, 0)'

# ---- A holder of locks: takes them as apt does (fcntl), or an open-file-description lock, or a
# flock; says "held" and keeps them until it is killed, or the test has ended (also when killed
# outright: nothing is left holding the scratch files or the image), ten minutes at most.
cat >"$work/hold.pl" <<PL
use strict;
use warnings;
use Fcntl qw(O_RDWR O_CREAT F_SETLK F_WRLCK SEEK_SET LOCK_EX LOCK_NB);
my (\$kind, @paths) = @ARGV;
my @files;
for my \$path (@paths) {
  sysopen(my \$file, \$path, O_RDWR | O_CREAT, 0640) or die "\$path: \$!";
  if (\$kind eq "flock") {
    flock(\$file, LOCK_EX | LOCK_NB) or die "flock \$path: \$!";
  } else {
    my \$lock = $flock_struct;
    # 37: F_OFD_SETLK
    fcntl(\$file, \$kind eq "ofd" ? 37 : F_SETLK, \$lock) or die "\$kind \$path: \$!";
  }
  push @files, \$file;  # kept open: closing the file lets an fcntl lock go
}
my \$test = getppid();
\$| = 1;
print "held\n";
for (1 .. 600) {
  last if getppid() != \$test;
  sleep 1;
}
PL
# hold KIND PATH...: starts a holder and returns once it holds; sets `holder`.
hold() {
  local said="$work/holder-$RANDOM"
  perl "$work/hold.pl" "$@" >"$said" &
  holder=$!
  children+=("$holder")
  wait_for "the holder holds $*" grep -q held "$said"
}
let_go() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# as_looker COMMAND...: runs COMMAND as a user who cannot open a file of mode 000: this user
# when it is not root, otherwise nobody (the folders on the way are open to others for it).
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$work"
  as_looker() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
else
  as_looker() { "$@"; }
fi
# lock_held as that user; the program comes on its standard input, which needs no permission.
looker_sees_held() { as_looker perl - "$@" <"$lock_held_program"; }

# The places for the lock files: the scratch folder, and btrfs where an image can be mounted.
places=("$work/locks")
mkdir -m 755 "$work/locks"
mount_btrfs() {
  local image="$work/btrfs.img" mount_point="$work/btrfs" why=""
  if [ "$(id -u)" -ne 0 ]; then
    why="mounting an image needs root"
  elif ! command -v mkfs.btrfs >/dev/null 2>&1; then
    why="mkfs.btrfs is missing (btrfs-progs, which scripts/setup installs)"
  elif ! why=$(truncate -s 256M "$image" 2>&1 && mkfs.btrfs -q "$image" 2>&1 >/dev/null); then
    why="mkfs.btrfs failed: $why"
  elif ! mkdir "$mount_point" || ! why=$(mount -o loop "$image" "$mount_point" 2>&1); then
    why="cannot mount a loop image here: $why"
  else
    # A busy file (a holder not ended yet) is unmounted lazily: it goes once its last user ends.
    at_finish sh -c 'umount "$1" 2>/dev/null || umount --lazy "$1"' umount "$mount_point"
    # A subvolume, as where /var is one: its files have a device of their own in stat.
    btrfs subvolume create "$mount_point/var" >/dev/null
    chmod 755 "$mount_point" "$mount_point/var"
    places+=("$mount_point/var")
    echo "# btrfs on $(findmnt -n -o SOURCE --target "$mount_point"), mounted at $mount_point"
    return 0
  fi
  echo "skipped: the lock cases on btrfs (${why//$'\n'/ })"
}
mount_btrfs

# lock_held_cases FOLDER: lock_held on files in FOLDER, every kind of lock, on a file the looker
# can open (the kernel is asked about the file) and on one it cannot (mode 000: the lock table).
lock_held_cases() {
  local folder=$1 kind
  file="$folder/some-lock"
  touch "$file" "$folder/other-file"
  held() { lock_held "$folder/other-file" "$file"; }
  not_other() { ! lock_held "$folder/other-file" "$folder/no-such-file"; }
  not_held() { ! lock_held "$file"; }
  cannot_open() { ! as_looker test -r "$file"; }
  looker_held() { looker_sees_held "$folder/other-file" "$file"; }
  looker_not_held() { ! looker_sees_held "$file"; }
  for kind in fcntl ofd flock; do
    hold "$kind" "$file"
    check held "a $kind lock on one of the files is seen"
    check not_other "files nobody locked, or that do not exist, are not held"
    chmod 000 "$file"
    check cannot_open "the file of mode 000 cannot be opened by the one who looks"
    check looker_held "the $kind lock is seen by one who cannot open the file"
    let_go "$holder"
    check not_held "the $kind lock is gone once its holder has ended"
    check looker_not_held "also for one who cannot open the file"
    chmod 644 "$file"
  done
}

# ---- scripts/setup in a scratch tree.
tree="$work/tree"
bin="$work/bin"
calls="$work/calls"
missing_list="$work/missing"
mkdir -p "$tree/scripts/lib" "$tree/node_modules" "$bin"
cp "$root/scripts/setup" "$tree/scripts/"
cp "$root"/scripts/lib/lock_held.* "$tree/scripts/lib/"
printf '{"name": "scratch"}\n' >"$tree/package.json"
printf '{"lockfileVersion": 3}\n' >"$tree/package-lock.json"
cp "$tree/package-lock.json" "$tree/node_modules/.zelvora-installed-lock"
# use_lock_files FOLDER: the set-up's lock files (and the stand-in apt-get's) are in FOLDER.
use_lock_files() {
  frontend_lock="$1/lock-frontend"
  dpkg_lock="$1/lock"
  archives_lock="$1/archives-lock"
  lists_lock="$1/lists-lock"
  touch "$frontend_lock" "$dpkg_lock" "$archives_lock" "$lists_lock"
  export ZELVORA_SETUP_APT_LOCKS="$frontend_lock:$dpkg_lock:$archives_lock:$lists_lock"
}

# dpkg-query -W -f='${Package} ${Status}\n' PACKAGE...: each one installed unless the list of
# missing packages names it.
cat >"$bin/dpkg-query" <<PL
#!/usr/bin/perl
open(my \$list, "<", "$missing_list") or die "$missing_list: \$!";
my %missing = map { chomp; (\$_ => 1) } <\$list>;
for (grep { !/^-/ } @ARGV) {
  print "\$_ ", (\$missing{\$_} ? "unknown ok not-installed" : "install ok installed"), "\n";
}
PL
# apt-get update takes the lists' lock, apt-get install the other three (the set-up's lock files,
# in the order it lists them), as apt-get does: a lock that is held ends it with apt-get's status
# and message. install takes its packages off the list of missing ones. When the file apt-breaks
# exists, it fails with the message in it; while apt-update-pauses exists, update says at its
# end that it is there (apt-update-paused) and waits for apt-update-resume.
cat >"$bin/apt-get" <<PL
#!/usr/bin/perl
use strict;
use warnings;
use Fcntl qw(O_RDWR O_CREAT F_SETLK F_WRLCK SEEK_SET);
my @args = @ARGV;
my \$update = grep { \$_ eq "update" } @args;
open(my \$log, ">>", "$calls") or die "$calls: \$!";
if (open(my \$breaks, "<", "$work/apt-breaks")) {
  print STDERR <\$breaks>;
  print \$log "apt-get @args: broken\n";
  exit 100;
}
my (\$frontend, \$dpkg, \$archives, \$lists) = split /:/, \$ENV{ZELVORA_SETUP_APT_LOCKS};
my @held;  # kept open: closing a file lets its lock go
for my \$path (\$update ? (\$lists) : (\$frontend, \$dpkg, \$archives)) {
  sysopen(my \$file, \$path, O_RDWR | O_CREAT, 0640) or die "\$path: \$!";
  my \$lock = $flock_struct;
  if (!fcntl(\$file, F_SETLK, \$lock)) {
    print "Reading package lists...\n";
    print STDERR "E: Could not get lock \$path. It is held by another process\n";
    print \$log "apt-get @args: refused\n";
    exit 100;
  }
  push @held, \$file;
}
if (\$update && -e "$work/apt-update-pauses") {
  open(my \$paused, ">", "$work/apt-update-paused") or die;
  close(\$paused);
  for (1 .. 2400) {
    last if -e "$work/apt-update-resume";
    select(undef, undef, undef, 0.05);
  }
}
if (grep { \$_ eq "install" } @args) {
  open(my \$in, "<", "$missing_list") or die;
  my %asked = map { \$_ => 1 } @args;
  my @left = grep { !\$asked{\$_} } split(' ', join("", <\$in>));
  close(\$in);
  open(my \$out, ">", "$missing_list") or die;
  print \$out map { "\$_\n" } @left;
  close(\$out);
}
print \$log "apt-get @args\n";
PL
printf '#!/bin/sh\nexec "$@"\n' >"$bin/sudo"
printf '#!/bin/sh\nexit 0\n' >"$bin/node"
# npm ci empties node_modules and fills it again; while the file npm-holds exists it says so
# (npm-started) and waits for npm-release before it does.
cat >"$bin/npm" <<SH
#!/bin/sh
echo "npm \$* started" >>"$calls"
if [ -e "$work/npm-holds" ]; then
  touch "$work/npm-started"
  for _ in \$(seq 2400); do [ -e "$work/npm-release" ] && break; sleep 0.05; done
fi
rm -rf node_modules && mkdir node_modules && touch node_modules/playwright-core
echo "npm \$* ended" >>"$calls"
SH
chmod +x "$bin"/*

# missing PACKAGE...: the packages that are not installed.
missing() { printf '%s\n' "$@" >"$missing_list"; }
# start_setup NAME: runs the scratch set-up in the background, its output in NAME.out and
# NAME.err; sets `setup`.
start_setup() {
  # Emptied here, before the set-up starts: a check right after this must not read a run before.
  : >"$work/$1.out"
  : >"$work/$1.err"
  PATH="$bin:$PATH" "$tree/scripts/setup" >"$work/$1.out" 2>"$work/$1.err" </dev/null &
  setup=$!
  children+=("$setup")
}
# end_of PID: its exit status once it has ended.
ended() { ! kill -0 "$1" 2>/dev/null; }
end_of() {
  wait_for "the set-up ends" ended "$1"
  local status=0
  wait "$1" || status=$?
  return "$status"
}
waits_message="scripts/setup: another package installation holds the package system's lock; waiting for it to end (up to 10 minutes)"
said_waiting() { grep -qxF "$waits_message" "$work/$1.err"; }
# A set-up that does not wait ends instead.
waits_or_ends() { said_waiting setup || ended "$setup"; }
# The checks below look at the run named `name` and its exit `status`.
said_waiting_once() { [ "$(grep -cxF "$waits_message" "$work/$name.err")" -eq 1 ] || { cat "$work/$name.err"; return 1; }; }
release_marker="-- the lock is let go"
# The log of calls from the release on, and up to it, without refused calls.
calls_after_release() { sed -n "/^$release_marker\$/,\$p" "$calls" | sed 1d | grep -v ': refused$' || true; }
calls_before_release() { sed -n "/^$release_marker\$/q;p" "$calls" | grep -v ': refused$' || true; }
succeeded() { [ "$status" -eq 0 ] || { cat "$work/$name.err"; return 1; }; }
install_call="apt-get install -y -q --no-install-recommends"

gave_up() { [ "$status" -eq 100 ]; }

# wait_cases: the set-up beside another installation, with the lock files where use_lock_files
# put them.
wait_cases() {
  # Each case: the lock held, the apt-get command that needs it, what comes after the release.
  # While the lock is held, the other installation installs chromium; the set-up asks only for
  # what is still missing.
  cases=(
    "$lists_lock|update|apt-get update -q;$install_call xdotool"
    "$frontend_lock|install|$install_call xdotool"
    "$archives_lock|install|$install_call xdotool"
  )
  for case in "${cases[@]}"; do
    IFS='|' read -r lock command expected <<<"$case"
    echo "# another installation holds $(basename "$lock") (apt-get $command)"
    : >"$calls"
    missing xdotool chromium
    hold fcntl "$lock"
    start_setup setup
    wait_for "the set-up waits or ends" waits_or_ends
    missing xdotool
    echo "$release_marker" >>"$calls"
    let_go "$holder"
    name=setup status=0
    end_of "$setup" || status=$?
    check succeeded "the set-up succeeds"
    check said_waiting_once "it says once that it waits"
    no_early_call() { ! calls_before_release | grep -q "^apt-get $command"; }
    check no_early_call "apt-get $command did not run before the lock was let go"
    expected_after() { [ "$(calls_after_release)" = "$(tr ';' '\n' <<<"$expected")" ] || { calls_after_release; return 1; }; }
    check expected_after "after it, apt-get runs for what is still missing: ${expected//;/, then }"
  done

  echo "# the other installation goes on from the lists' lock to the dpkg front end's"
  : >"$calls"
  missing xdotool
  hold fcntl "$lists_lock"
  lists_holder=$holder
  start_setup setup
  wait_for "the set-up waits or ends" waits_or_ends
  hold fcntl "$frontend_lock"
  frontend_holder=$holder
  let_go "$lists_holder"
  echo "$release_marker" >>"$calls"
  let_go "$frontend_holder"
  name=setup status=0
  end_of "$setup" || status=$?
  check succeeded "the set-up succeeds"
  check said_waiting_once "it says once that it waits"
  nothing_early() { [ -z "$(calls_before_release)" ]; }
  check nothing_early "apt-get did not run while either lock was held"
  both_after() { [ "$(calls_after_release)" = "$(printf 'apt-get update -q\n%s xdotool' "$install_call")" ]; }
  check both_after "after the last release, apt-get updates and installs"

  echo "# another installation takes the dpkg front end's lock after the set-up's update"
  : >"$calls"
  missing xdotool
  hold fcntl "$lists_lock"
  rm -f "$work/apt-update-paused" "$work/apt-update-resume"
  touch "$work/apt-update-pauses"
  start_setup setup
  wait_for "the set-up waits or ends" waits_or_ends
  let_go "$holder"
  wait_for "the set-up's apt-get update has run" test -e "$work/apt-update-paused"
  rm "$work/apt-update-pauses"
  hold fcntl "$frontend_lock"
  touch "$work/apt-update-resume"
  refused_install() { grep -qxF "$install_call xdotool: refused" "$calls"; }
  wait_for "the set-up's apt-get install meets the lock" refused_install
  echo "$release_marker" >>"$calls"
  let_go "$holder"
  name=setup status=0
  end_of "$setup" || status=$?
  check succeeded "the set-up succeeds"
  check said_waiting_once "it says only once that it waits, also when it meets a lock again"
  install_after() { [ "$(calls_after_release)" = "$install_call xdotool" ]; }
  check install_after "apt-get install runs after the lock is let go"

  echo "# the other installation installs everything while the set-up waits"
  : >"$calls"
  missing xdotool
  hold fcntl "$lists_lock"
  start_setup setup
  wait_for "the set-up waits or ends" waits_or_ends
  missing
  echo "$release_marker" >>"$calls"
  let_go "$holder"
  name=setup status=0
  end_of "$setup" || status=$?
  check succeeded "the set-up succeeds"
  nothing_after() { [ -z "$(calls_after_release)" ]; }
  check nothing_after "it does not run apt-get again"

  echo "# a lock held longer than the set-up waits"
  : >"$calls"
  missing xdotool
  hold fcntl "$lists_lock"
  ZELVORA_SETUP_LOCK_WAIT=2 start_setup limited
  name=limited status=0
  end_of "$setup" || status=$?
  let_go "$holder"
  check gave_up "the set-up ends with apt-get's status"
  limited_message() { grep -qxF "scripts/setup: another package installation holds the package system's lock; waiting for it to end (up to 2 seconds)" "$work/limited.err"; }
  check limited_message "it said that it waits"
  # Its own line, then apt-get's message.
  gave_up_first() {
    [ "$(tail -n 2 "$work/limited.err")" = "$(printf '%s\n%s' \
      "scripts/setup: the other package installation still holds the package system's lock after 2 seconds; giving up" \
      "E: Could not get lock $lists_lock. It is held by another process")" ] || { cat "$work/limited.err"; return 1; }
  }
  check gave_up_first "it says that it gives up, then shows apt-get's message"
}

for place in "${places[@]}"; do
  echo "# lock files on $(stat -f -c %T "$place") ($place)"
  lock_held_cases "$place"
  use_lock_files "$place"
  wait_cases
done
# The cases below do not depend on where the lock files are.
use_lock_files "${places[0]}"

# Failures that no wait mends: a fault of the network, and a lock file that cannot be opened
# (it names a lock, but nobody holds one). Each: apt-get's message, how often it runs.
failures_cases=(
  "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease|1"
  "E: Could not open lock file $lists_lock - open (13: Permission denied)|2"
)
for case in "${failures_cases[@]}"; do
  IFS='|' read -r message tries <<<"$case"
  echo "# apt-get fails: $message"
  : >"$calls"
  missing xdotool
  printf '%s\n' "$message" >"$work/apt-breaks"
  start_setup broken
  name=broken status=0
  end_of "$setup" || status=$?
  rm "$work/apt-breaks"
  check gave_up "the set-up ends with apt-get's status"
  told() { grep -qxF "$message" "$work/broken.err" && ! grep -q "waiting" "$work/broken.err"; }
  check told "it shows apt-get's message and does not wait"
  tried() { [ "$(grep -c ': broken$' "$calls")" -eq "$tries" ]; }
  check tried "apt-get ran $tries time(s)"
done

echo "# two set-ups in one clone while its npm packages are out of date"
: >"$calls"
missing
rm -rf "$tree/node_modules"
touch "$work/npm-holds"
start_setup first
first=$setup
wait_for "the first set-up's npm ci starts" test -e "$work/npm-started"
start_setup second
second=$setup
# The second one either says it waits, or starts npm ci too, or ends.
second_settled() { said_npm_waiting || [ "$(grep -c '^npm ci .* started$' "$calls")" -ge 2 ] || ended "$second"; }
said_npm_waiting() { grep -qxF "scripts/setup: another set-up installs the npm packages in $tree; waiting for it to end (up to 10 minutes)" "$work/second.err"; }
wait_for "the second set-up waits, runs npm or ends" second_settled
touch "$work/npm-release"
name=first status=0
end_of "$first" || status=$?
check succeeded "the first set-up succeeds"
name=second status=0
end_of "$second" || status=$?
check succeeded "the second set-up succeeds"
check said_npm_waiting "the second one says that it waits"
npm_once() { [ "$(grep -c '^npm ci .* started$' "$calls")" -eq 1 ] || { cat "$calls"; return 1; }; }
check npm_once "npm ci ran once"
marked() { cmp -s "$tree/package-lock.json" "$tree/node_modules/.zelvora-installed-lock"; }
check marked "node_modules is marked as installed from the lock file"

end_script_test
