# lock_held PATH...: whether some process holds a lock on any of the files at PATHs: an fcntl
# lock (as apt and dpkg take on their lock files), an open-file-description lock or a flock, on
# any file system. A PATH that does not exist is not held. Looking takes nothing from the holder
# and needs no permission on the files; lock_held.pl says how.
lock_held_program="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lock_held.pl"
lock_held() {
  perl "$lock_held_program" "$@"
}
