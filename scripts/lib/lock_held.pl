#!/usr/bin/perl
# lock_held.pl PATH...: exits 0 when some process holds a lock on any of the files at PATHs (an
# fcntl lock as apt and dpkg take, an open-file-description lock or a flock), 1 when none does.
# A PATH that does not exist is not held. Perl because it is on every Debian machine (perl-base
# is essential); Fcntl is all it needs.
#
# Looking takes nothing from the holder: nothing here asks for a lock. Two looks, either of which
# says "held":
# - The kernel is asked about the file itself (F_OFD_GETLK, or F_GETLK before Linux 3.15): it
#   answers for fcntl and open-file-description locks on any file system, also for holders the
#   lock table below does not show (another pid namespace, another NFS client). It needs the
#   file open for reading, which apt's lock files refuse to anyone but root.
# - The kernel's table of locks (/proc/locks), which any user may read, for flocks (F_GETLK does
#   not see them) and for a file that cannot be opened. The table names a file as MAJOR:MINOR:INODE
#   with the device of its file system. stat does not always give that device: on btrfs it gives
#   the subvolume's own. The file system's device is the one /proc/self/mountinfo gives for the
#   file's mount, found from the file opened with O_PATH, which needs no permission on the file.
#   A waiter's line ("->") names the same file, which is held then too.
use strict;
use warnings;
use Config;
use Fcntl qw(O_RDONLY O_NONBLOCK O_NOCTTY F_GETLK F_WRLCK F_UNLCK SEEK_SET);

# Linux's values; Fcntl does not export them. O_PATH is this on every Debian architecture.
my $O_PATH = 010000000;
my $F_OFD_GETLK = 36;

# held_by_kernel PATH: 1 when the kernel reports a lock that would stop a writer's lock on the
# whole file, 0 when it reports none, undef when it cannot be asked (the file cannot be opened).
sub held_by_kernel {
  my ($path) = @_;
  # struct flock as 64-bit Linux lays it out (type, whence, start, length, pid); elsewhere the
  # lock table alone answers.
  return undef unless $Config{ptrsize} == 8;
  # O_NONBLOCK: a FIFO in place of a lock file does not stall the look.
  sysopen(my $file, $path, O_RDONLY | O_NONBLOCK | O_NOCTTY) or return undef;
  for my $command ($F_OFD_GETLK, F_GETLK) {
    my $lock = pack('s s x4 q q i x4', F_WRLCK, SEEK_SET, 0, 0, 0);
    if (fcntl($file, $command, $lock)) {
      my ($type) = unpack('s', $lock);
      return $type == F_UNLCK ? 0 : 1;
    }
    last unless $!{EINVAL};
  }
  return undef;
}

# Device numbers by mount id, from /proc/self/mountinfo ("ID PARENT MAJOR:MINOR ...").
my %mount_devices;
sub read_mounts {
  open(my $mounts, '<', '/proc/self/mountinfo') or return;
  while (<$mounts>) {
    $mount_devices{$1} = [$2, $3] if /^(\d+) \d+ (\d+):(\d+) /;
  }
}

# The device numbers of stat's st_dev (glibc's encoding).
sub split_device {
  my ($device) = @_;
  return [(($device >> 8) & 0xfff) | (($device >> 32) & ~0xfff),
          ($device & 0xff) | (($device >> 12) & ~0xff)];
}

# table_name PATH: the file as /proc/locks names it, or undef when it does not exist or cannot be
# reached.
sub table_name {
  my ($path) = @_;
  my ($device, $inode);
  if (sysopen(my $file, $path, $O_PATH | O_NOCTTY)) {
    my @status = stat($file) or return undef;
    $inode = $status[1];
    if (open(my $info, '<', '/proc/self/fdinfo/' . fileno($file))) {
      while (<$info>) {
        if (/^mnt_id:\s*(\d+)/) {
          read_mounts() unless %mount_devices;
          $device = $mount_devices{$1};
        }
      }
    }
    $device //= split_device($status[0]);
  } else {
    # An old kernel without O_PATH: stat's device, right wherever it is the file system's.
    my @status = stat($path) or return undef;
    ($device, $inode) = (split_device($status[0]), $status[1]);
  }
  return sprintf('%02x:%02x:%s', @$device, $inode);
}

my %wanted;
for my $path (@ARGV) {
  exit 0 if held_by_kernel($path);
  my $name = table_name($path);
  $wanted{$name} = 1 if defined $name;
}
if (%wanted && open(my $table, '<', '/proc/locks')) {
  while (<$table>) {
    for my $field (split) { exit 0 if $wanted{$field}; }
  }
}
exit 1;
