#!/usr/bin/env bash
# Figures for the helper: resident memory idle and after a /status load over
# 16 connections, and requests per second. Loopback only, bounded in time.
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
