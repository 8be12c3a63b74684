#!/usr/bin/env bash
# scripts/reserve-ports.sh <port>...: keeps the given loopback ports out of
# the kernel's range of ephemeral ports, so that no outgoing connection is
# handed one of them as its own port while a server of ours wants to listen
# there. The helper service listens on a fixed port that Windows never hands
# out (its dynamic range starts at 49152); Linux's default range
# (32768-60999) holds it, and a busy test run on loopback then now and then
# makes the helper's bind fail. Needs root (or sudo without a password);
# without, it says so and changes nothing. The setting lasts until reboot.
set -euo pipefail
file=/proc/sys/net/ipv4/ip_local_reserved_ports
[ -r "$file" ] || exit 0
current=$(cat "$file")
missing=()
for port in "$@"; do
  held=0
  IFS=, read -ra ranges <<<"$current"
  for range in "${ranges[@]}"; do
    low=${range%-*} high=${range#*-}
    [ -n "$low" ] && [ "$port" -ge "$low" ] && [ "$port" -le "$high" ] && held=1 && break
  done
  [ "$held" = 1 ] || missing+=("$port")
done
[ ${#missing[@]} -eq 0 ] && exit 0
wanted=$current
for port in "${missing[@]}"; do wanted=${wanted:+$wanted,}$port; done
if [ "$(id -u)" -eq 0 ]; then
  echo "$wanted" >"$file" 2>/dev/null && exit 0
elif sudo -n true 2>/dev/null; then
  echo "$wanted" | sudo -n tee "$file" >/dev/null 2>&1 && exit 0
fi
printf 'reserve-ports: cannot keep ports %s out of the ephemeral range (%s is not writable); a busy machine may now and then give one to another connection\n' \
  "${missing[*]}" "$file" >&2
exit 0
