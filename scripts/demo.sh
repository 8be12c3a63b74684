#!/usr/bin/env bash
# scripts/demo.sh [--check | --stand-ins-only] [build-dir]
#
# Starts tovra against its local stand-ins, all on 127.0.0.1, in this order:
# the stand-in gateway's demo program, the helper service (created and
# started through the `sc` stand-in, as an installed service), bin/tovra.
# Ctrl+C, or "退出 tovra" in the tray, ends everything it started. The
# client's home, key store and service records, and the gateway's records of
# its accounts, live under <build>/demo (or TOVRA_DEMO_DIR), kept between
# runs: delete the folder to start both afresh.
#
#   --check            the same on a private Xvfb: waits for the client to
#                      attach, checks the core runs as the helper's child and
#                      the gateway accepted the client, ends the client with
#                      SIGTERM and checks nothing is left (exit code 77,
#                      skipped, when another program holds a port it needs)
#   --stand-ins-only   only the gateway and the helper, until Ctrl+C
#
# Build first with -DTOVRA_DEMO=ON (scripts/run.sh does both).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=demo-lib.sh
source "$here/demo-lib.sh"

mode=run
case "${1:-}" in
--check | --stand-ins-only)
  mode=${1#--}
  shift
  ;;
-*)
  sed -n '2,/^set -e/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'
  exit 2
  ;;
esac
demo_init "${1:-$here/../build}"

if demo_running; then
  exit 1
fi

# The check needs both ports; another program holding one is no failure of
# the demo (77: skipped, for CTest).
if [ "$mode" = check ]; then
  for port in "$demo_helper_port" "$demo_gateway_port"; do
    if demo_port_open "$port"; then
      demo_say "127.0.0.1:$port is taken by another program: the check needs it; skipped"
      exit 77
    fi
  done
fi

# What was started ends with the script, whatever ends it; a demo run by
# hand says so, as its user may wait for it.
demo_finish() {
  local status=$?
  demo_stop
  if [ "$mode" != check ]; then
    demo_say "stopped: everything the demo started has ended"
  fi
  return "$status"
}
trap demo_finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

demo_start_gateway
demo_start_helper
if [ "$mode" = check ] && [ "$demo_helper" != 1 ] && demo_port_open "$demo_helper_port"; then
  demo_say "another program took 127.0.0.1:$demo_helper_port meanwhile: the check needs it; skipped"
  exit 77
fi

if [ "$mode" = stand-ins-only ]; then
  cat <<EOF
The demo's stand-ins run:
  gateway   https://127.0.0.1:$demo_gateway_port (pid $demo_gateway_pid, log $demo_dir/gateway.log)
  helper    $([ "$demo_helper" = 1 ] && echo "http://127.0.0.1:$demo_helper_port (pid $(demo_helper_pid))" || echo "not running")
Environment for a client against them:
  XDG_DATA_HOME=$XDG_DATA_HOME XDG_CACHE_HOME=$XDG_CACHE_HOME XDG_CONFIG_HOME=$XDG_CONFIG_HOME
  TOVRA_REGISTRY_FILE=$TOVRA_REGISTRY_FILE TOVRA_IPC_DIR=$TOVRA_IPC_DIR TOVRA_SCM_DIR=$TOVRA_SCM_DIR
Ctrl+C stops them.
EOF
  wait "$demo_gateway_pid" || true
  exit 0
fi

if [ "$mode" = check ]; then
  demo_start_display --private
else
  demo_start_display
fi
demo_start_client

if [ "$mode" = run ]; then
  cat <<EOF
tovra runs against its local stand-ins, on $demo_display_note:
  client    pid $demo_client_pid, home $demo_home, log $demo_dir/client.log
  gateway   https://127.0.0.1:$demo_gateway_port, pid $demo_gateway_pid, log $demo_dir/gateway.log
  helper    $([ "$demo_helper" = 1 ] && echo "http://127.0.0.1:$demo_helper_port, pid $(demo_helper_pid), the core runs as its child" || echo "not running: the core runs as the client's child")
Stop with Ctrl+C, or "退出 tovra" in the tray menu. Delete $demo_dir to start afresh.
EOF
  if [ -n "${demo_xvfb_pid:-}" ]; then
    cat <<EOF
To look at the private display (DISPLAY=$DISPLAY, X authority $XAUTHORITY):
  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY xwd -root -silent -out tovra.xwd    (a picture of it)
  x11vnc -display $DISPLAY -auth $XAUTHORITY -localhost    (then a VNC viewer on 127.0.0.1:5900)
EOF
  fi
  wait "$demo_client_pid" || true
  exit 0
fi

# --check
failed=0
fail() {
  demo_say "check failed: $*"
  failed=1
}
attached() { grep -q 'tovra.startup attached' "$demo_dir/client.log"; }
demo_wait_for 1200 eval 'attached || ! demo_alive "$demo_client_pid"' || true
if ! attached; then
  fail "the client did not attach within 120 s; its log ends:"
  tail -n 20 "$demo_dir/client.log" >&2
  exit 1
fi
if ! grep -q 'tovra.startup attached.*core connected' "$demo_dir/client.log"; then
  fail "the attach did not connect the core"
fi

helper_pid=$(demo_helper_pid)
core_pid=
if [ "$demo_helper" != 1 ]; then
  fail "the helper service did not run"
else
  status=$(demo_helper_get status)
  core_pid=$(demo_helper_core_pid)
  if [ -z "$core_pid" ]; then
    fail "the helper's /status does not show its core running: $status"
  else
    if [ "$(awk '{print $4}' "/proc/$core_pid/stat" 2>/dev/null)" != "$helper_pid" ]; then
      fail "the core ($core_pid) is not the helper's ($helper_pid) child"
    fi
    if ! demo_runs "$core_pid" "$demo_bin/tovraCore.exe"; then
      fail "process $core_pid is not $demo_bin/tovraCore.exe"
    fi
  fi
fi

# The attach's update check registers the device and signs its request.
registered() { grep -q '^gateway-1 POST /client/device/register 200$' "$demo_dir/gateway.log"; }
signed() { grep -v -e /client/device/register -e /client/bootstrap "$demo_dir/gateway.log" | grep -q '^gateway-1 [A-Z]* /client/[^ ]* 200$'; }
demo_wait_for 600 eval 'registered && signed' || true
if ! registered; then fail "the gateway's log shows no device registration"; fi
if ! signed; then fail "the gateway's log shows no signed request accepted"; fi

# The end: SIGTERM to the client, then what the demo stops itself.
client_pid=$demo_client_pid
gateway_pid=$demo_gateway_pid
xvfb_pid=$demo_xvfb_pid
client_children=$(demo_children "$client_pid")
kill -TERM "$client_pid"
client_status=0
if demo_wait_for 600 eval '! demo_alive "$client_pid"'; then
  wait "$client_pid" || client_status=$?
  # Its exit path: a clean end, the recorded system proxy cleared, the core stopped.
  if [ "$client_status" != 0 ]; then fail "the client ended with status $client_status on SIGTERM"; fi
  if grep -q '"ProxyServer"' "$TOVRA_REGISTRY_FILE" 2>/dev/null; then fail "the recorded system proxy is left"; fi
  if [ -n "$core_pid" ] && ! demo_wait_for 300 eval '! demo_alive "$core_pid"'; then
    fail "the client's exit left the core running"
  fi
else
  fail "the client did not end within 60 s of SIGTERM"
fi
demo_stop
for pid in $client_pid $client_children $core_pid $helper_pid $gateway_pid $xvfb_pid; do
  if demo_alive "$pid"; then fail "process $pid ($(readlink "/proc/$pid/exe")) is left"; fi
done
for port in "$demo_helper_port" "$demo_gateway_port"; do
  if demo_port_open "$port"; then fail "127.0.0.1:$port is still taken"; fi
done
if demo_sc query "$demo_helper_service"; then fail "the helper's service record is left"; fi
if [ "$failed" = 0 ]; then
  echo "demo check passed: attached, core $core_pid ran as the helper's child, gateway accepted the client, nothing left"
fi
exit "$failed"
