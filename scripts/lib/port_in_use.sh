# port_in_use PORT: whether a TCP socket listens where a listener on 127.0.0.1:PORT would collide
# with it: on 127.0.0.1, on every IPv4 address, or on every IPv6 address or 127.0.0.1 as IPv6
# (an IPv6 socket takes IPv4 too unless it is IPv6-only). Other states (a connection whose own
# end happens to have that port) and other addresses do not count.
# The kernel's socket tables are read instead of connecting: whatever holds the port sees
# nothing, and a listener that never accepts cannot stall the look.
port_in_use() {
  local hex table address state
  hex=$(printf '%04X' "$1")
  for table in /proc/net/tcp /proc/net/tcp6; do
    [ -r "$table" ] || continue
    # Lines: "sl local_address rem_address st ...", addresses as HEX:PORT, LISTEN is state 0A.
    while read -r _ address _ state _; do
      [ "$state" = 0A ] && [ "${address##*:}" = "$hex" ] || continue
      case ${address%:*} in
        0100007F | 00000000 | 00000000000000000000000000000000 | 0000000000000000FFFF00000100007F | \
          0000000000000000FFFF000000000000) return 0 ;;
      esac
    done <"$table"
  done
  return 1
}
