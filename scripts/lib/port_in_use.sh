# port_in_use PORT: whether a TCP socket listens where a listener on 127.0.0.1:PORT would collide
# with it: on 127.0.0.1, on every IPv4 address, or on every IPv6 address or 127.0.0.1 as IPv6
# (an IPv6 socket takes IPv4 too unless it is IPv6-only). Other states (a connection whose own
# end happens to have that port) and other addresses do not count.
# The kernel's socket tables are read instead of connecting: whatever holds the port sees
# nothing, and a listener that never accepts cannot stall the look.
port_in_use() {
  local hex
  hex=$(printf '%04X' "$1")
  # Lines: "sl local_address rem_address st ...", addresses as HEX:PORT, LISTEN is state 0A. One
  # awk over both tables: a machine with tens of thousands of connections lists them all here.
  cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v port="$hex" '
    $4 == "0A" && split($2, local, ":") == 2 && local[2] == port &&
      (local[1] == "0100007F" || local[1] == "00000000" || local[1] == "00000000000000000000000000000000" ||
       local[1] == "0000000000000000FFFF00000100007F" || local[1] == "0000000000000000FFFF000000000000") { found = 1 }
    END { exit found ? 0 : 1 }'
}
