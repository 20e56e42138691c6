# lock_held PATH...: whether some process holds a lock on any of the files at PATHs: an fcntl
# lock (as apt and dpkg take on their lock files), an open-file-description lock or a flock. A
# PATH that does not exist is not held.
# The kernel's table of locks (/proc/locks) is read instead of asking for the lock: any user may
# read it, while apt's lock files let only root open them, and looking takes nothing from the
# holder. The table names a file as MAJOR:MINOR:INODE, the device numbers in hex; a waiter's line
# ("->") names the same file, which is held then too.
lock_held() {
  local path files=""
  for path in "$@"; do
    files+="$(stat -L -c '%Hd %Ld %i' -- "$path" 2>/dev/null || true)"$'\n'
  done
  awk -v files="$files" '
    BEGIN {
      count = split(files, lines, "\n")
      for (i = 1; i <= count; i++)
        if (split(lines[i], id, " ") == 3) wanted[sprintf("%02x:%02x:%s", id[1], id[2], id[3])] = 1
    }
    { for (i = 1; i <= NF; i++) if ($i in wanted) found = 1 }
    END { exit found ? 0 : 1 }' /proc/locks 2>/dev/null
}
