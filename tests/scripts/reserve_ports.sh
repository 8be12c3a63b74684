#!/usr/bin/env bash
# reserve_ports.sh <source dir>: the test command's reservation of the fixed
# loopback ports (scripts/reserve-ports.sh), run in a network namespace of
# the test's own. Reserved ports belong to a network namespace, and a fresh
# one reserves none, so this holds wherever the tests run (a container, a
# private namespace) and leaves the machine's own setting alone:
#   - the helper service's and the demo gateway's ports are kept out of the
#     ephemeral range;
#   - ranges reserved before are kept;
#   - a port inside a reserved range adds nothing.
# Skipped (77) where no private namespace can be made (no user namespaces).
set -u
script=$1/scripts/reserve-ports.sh
file=/proc/sys/net/ipv4/ip_local_reserved_ports

# Runs the commands as root of a fresh user and network namespace.
private() { unshare --user --map-root-user --net bash -c "$1"; }

if ! private "[ -w $file ]" 2>/dev/null; then
  echo "no private network namespace can be made here (user namespaces off): skipped" >&2
  exit 77
fi

failed=0
check() {
  local name=$1 before=$2 ports=$3 wanted=$4 got
  got=$(private "${before:+echo $before >$file &&} bash '$script' $ports && cat $file" 2>&1)
  if [ "$got" != "$wanted" ]; then
    echo "FAILED: $name: reserved \"$got\", wanted \"$wanted\"" >&2
    failed=1
  fi
}

check "a fresh namespace" "" "47890 47901" "47890,47901"
check "ranges reserved before" "1000-1010,48270-48279" "47890 47901" "1000-1010,47890,47901,48270-48279"
check "a port inside a reserved range" "47880-47895" "47890" "47880-47895"
exit "$failed"
