#!/usr/bin/env bash
# Figures for the helper: resident memory idle and after a /status load over
# 16 connections, and requests per second; then, where h2load is installed,
# the peak and settled resident memory under an HTTP/2 load without the token
# (40 connections, 100 streams each, 64 KiB bodies on /start and on /ping).
# Loopback only, bounded in time.
# Usage: tests/service/measure_load.sh <build-dir> [seconds]
set -euo pipefail
build=$(cd "$1" && pwd); seconds=${2:-3}
export TOVRA_SCM_DIR=$(mktemp -d)
trap '"$build/bin/sc" stop tovraHelperService >/dev/null || true; "$build/bin/sc" delete tovraHelperService >/dev/null || true; rm -rf "$TOVRA_SCM_DIR"' EXIT
"$build/bin/sc" create tovraHelperService binPath= "$build/bin/tovraHelperService.exe" start= auto >/dev/null
"$build/bin/sc" start tovraHelperService >/dev/null
token=$(grep -o '[0-9a-f]\{64\}' "$build/generated/core_digest/tovra_core_digest.h")
pid=$(sed -n 's/^pid=//p' "$TOVRA_SCM_DIR"/*/status)
sleep 0.3
echo "idle: $(grep VmRSS /proc/"$pid"/status)"
script=$(mktemp); echo "wrk.headers[\"x-tovra-helper-token\"] = \"$token\"" >"$script"
timeout $((seconds + 30)) wrk -t4 -c16 -d"${seconds}s" -s "$script" http://127.0.0.1:47890/status | grep -E "requests in|Requests/sec|Non-2xx" || true
rm -f "$script"
echo "after load: $(grep VmRSS /proc/"$pid"/status)"

command -v h2load >/dev/null || exit 0
body=$(mktemp); head -c 65536 /dev/zero | tr '\0' ' ' >"$body"
for path in /start /ping; do
  timeout 60 h2load -c 40 -m 100 -n 8000 -D 10 -d "$body" -H 'content-type: application/json' \
    "http://127.0.0.1:47890$path" | grep -E "^requests:|^status codes:" || true
done
rm -f "$body"
echo "HTTP/2 body load without the token: peak $(grep VmHWM /proc/"$pid"/status)"
sleep 1
echo "after it: $(grep VmRSS /proc/"$pid"/status)"
