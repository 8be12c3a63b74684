#!/usr/bin/env bash
# demo_guards.sh <source dir> <build dir>: what scripts/demo.sh does when it
# cannot have everything it needs, each case in a fresh state folder:
#   - a demo that runs already (its client holds the home's lock) is left
#     alone and nothing starts;
#   - another program on the gateway's port stops the demo with a message,
#     before anything starts, and that program lives on;
#   - another program on the helper's port: the demo goes on without the
#     helper, the core runs as the client's child, and SIGTERM to the script
#     ends all it started and nothing else;
#   - damaged records of the demo accounts are set aside, and the command
#     says so.
# The "other program" is a stand-in gateway on the port in question.
set -u
src=$1
build=$2
demo=$src/scripts/demo.sh
bin=$build/bin
source "$src/scripts/demo-lib.sh"
work=$(mktemp -d)
others=()
failed=0

cleanup() {
  local pid
  for pid in "${others[@]}"; do demo_end "$pid" 30; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Starts a stand-in gateway on the port as another program.
occupy() {
  "$bin/tovraFakeGateway" "$1" 1 >/dev/null 2>&1 </dev/null &
  others+=($!)
  demo_wait_for 600 demo_port_open "$1" || fail "could not take port $1 for the test"
}

for port in 47890 47901; do
  if demo_port_open "$port"; then
    echo "127.0.0.1:$port is taken by another program: skipped" >&2
    exit 77
  fi
done

# A running demo.
state=$work/running
mkdir -p "$state/data/tovra"
exec {lock}>"$state/data/tovra/tovra.lock"
flock -n "$lock"
out=$(TOVRA_DEMO_DIR=$state bash "$demo" "$build" 2>&1)
rc=$?
exec {lock}>&-
[ "$rc" = 1 ] || fail "a running demo: exit code $rc"
[[ $out == *"the demo already runs"* ]] || fail "a running demo is not reported: $out"
[ ! -e "$state/gateway.log" ] || fail "a running demo: a gateway was started"
if demo_port_open 47901; then fail "a running demo: something listens on 47901"; fi

# The gateway's port taken.
occupy 47901
state=$work/gateway-port
out=$(TOVRA_DEMO_DIR=$state bash "$demo" "$build" 2>&1)
rc=$?
[ "$rc" = 1 ] || fail "gateway port taken: exit code $rc"
[[ $out == *"127.0.0.1:47901, the demo gateway's port, is taken"* ]] || fail "gateway port taken, not reported: $out"
TOVRA_SCM_DIR=$state/scm "$bin/sc" query tovraHelperService >/dev/null && fail "gateway port taken: the helper was created"
demo_alive "${others[-1]}" || fail "gateway port taken: the other program was ended"
demo_end "${others[-1]}" 30

# The helper's port taken.
occupy 47890
state=$work/helper-port
env -u DISPLAY TOVRA_DEMO_DIR="$state" bash "$demo" "$build" >"$work/out" 2>&1 &
script=$!
demo_wait_for 1200 grep -q 'Stop with' "$work/out" || fail "helper port taken: the demo did not start: $(cat "$work/out")"
grep -q "127.0.0.1:47890 is taken (another helper service?): going on without the helper" "$work/out" ||
  fail "helper port taken, not reported: $(cat "$work/out")"
client=$(sed -n 's/^  client    pid \([0-9]*\),.*/\1/p' "$work/out")
gateway=$(sed -n 's/^  gateway   .*, pid \([0-9]*\),.*/\1/p' "$work/out")
demo_wait_for 1200 grep -q 'tovra.startup attached.*core connected' "$state/client.log" ||
  fail "helper port taken: the client did not attach with its core: $(cat "$state/client.log")"
core=
for pid in $(demo_children "$client"); do
  demo_runs "$pid" "$bin/tovraCore.exe" && core=$pid
done
[ -n "$core" ] || fail "helper port taken: the core is not the client's child"
kill -TERM "$script"
wait "$script"
for pid in $client $core $gateway; do
  if demo_alive "$pid"; then fail "helper port taken: process $pid is left"; fi
done
demo_alive "${others[-1]}" || fail "helper port taken: the other program was ended"
if demo_port_open 47901; then fail "helper port taken: 47901 is still taken"; fi

# Damaged records of the demo accounts: the gateway sets them aside and
# starts both accounts afresh, and the command says so where the user reads
# it, not only in the gateway's log.
state=$work/damaged-records
mkdir -p "$state"
printf '{"accounts": {"demo@tovra.local": [' >"$state/gateway-records.json"
TOVRA_DEMO_DIR=$state bash "$demo" --stand-ins-only "$build" >"$work/out" 2>&1 &
script=$!
demo_wait_for 1200 grep -q "The demo's stand-ins run" "$work/out" ||
  fail "damaged records: the stand-ins did not start: $(cat "$work/out")"
grep -q "the demo gateway's records ($state/gateway-records.json) could not be used (.*): set aside as gateway-records.json.refused; both demo accounts start afresh" "$work/out" ||
  fail "damaged records, not reported: $(cat "$work/out")"
[ -f "$state/gateway-records.json.refused" ] || fail "damaged records: not set aside"
kill -TERM "$script"
wait "$script"

[ "$failed" = 0 ] && echo "demo guards passed"
exit "$failed"
