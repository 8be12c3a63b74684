# shellcheck shell=bash
# The demo's stand-ins, as functions that scripts/demo.sh and other scripts
# (screenshots, footprint) source:
#
#   source scripts/demo-lib.sh
#   demo_init <build dir> [state dir]   # checks the build, prepares the folders, exports the environment
#   trap demo_stop EXIT                 # stops, by process id, whatever the functions below started
#   demo_start_display [--private]      # the user's X display, else (or with --private) a private Xvfb
#                                       # with a tray host (trayer), so the tray menu can be reached
#   demo_start_gateway                  # the stand-in gateway's demo program on 127.0.0.1, and the
#                                       # stand-in core's answers for its configuration
#   demo_start_helper                   # the helper service through the `sc` stand-in, if 47890 is free
#   demo_start_client                   # bin/tovra, its output in <state dir>/client.log
#
# Every function returns non-zero, after saying why, when it cannot do its part.
# The state folder (default <build>/demo, or TOVRA_DEMO_DIR) holds the client's
# home, key store, sealed values and service records, and the demo gateway's
# records of its accounts, kept between runs; the user's own stay untouched. Nothing listens beyond 127.0.0.1. Tests that start
# these hold the CTest resource locks helper_port_47890 and demo_gateway_port.

demo_helper_port=47890
demo_helper_service=tovraHelperService

demo_say() { printf 'demo: %s\n' "$*" >&2; }

# True when something accepts connections on 127.0.0.1:<port>.
demo_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A zombie counts as ended: its parent (a stopped helper, say) has not reaped it yet.
demo_alive() {
  [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

# True when the process runs the given executable (a pid can be reused).
demo_runs() { [ "$(readlink -f "/proc/$1/exe" 2>/dev/null)" = "$(readlink -f "$2")" ]; }

# Waits up to <tenths> tenths of a second for a command to succeed. The
# limits given are for a loaded machine (a parallel build, say): a wait for a
# state ends as soon as the state is there, or as soon as it cannot come.
demo_wait_for() {
  local tenths=$1
  shift
  local i
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

demo_init() {
  local build=${1:?build dir}
  demo_build=$(cd "$build" 2>/dev/null && pwd) || { demo_say "no build at $build: run scripts/run.sh"; return 1; }
  demo_bin=$demo_build/bin
  local cache=$demo_build/CMakeCache.txt
  if ! grep -qiE '^TOVRA_DEMO:BOOL=(ON|1|TRUE|YES|Y)$' "$cache" 2>/dev/null; then
    demo_say "$demo_build is not a demo build: configure it with -DTOVRA_DEMO=ON (scripts/run.sh does)"
    return 1
  fi
  demo_gateway_port=$(sed -n 's/^TOVRA_DEMO_GATEWAY_PORT:[A-Z]*=//p' "$cache")
  local program
  for program in tovra tovraCore.exe tovraHelperService.exe tovraFakeGateway sc; do
    if [ ! -x "$demo_bin/$program" ]; then
      demo_say "$demo_bin/$program is missing: build first (scripts/run.sh does)"
      return 1
    fi
  done

  demo_dir=${2:-${TOVRA_DEMO_DIR:-$demo_build/demo}}
  mkdir -p "$demo_dir"
  demo_dir=$(cd "$demo_dir" && pwd)
  (umask 077 && mkdir -p "$demo_dir"/{data,cache,config,ipc,scm,x11})
  chmod 0700 "$demo_dir"/{data,cache,config,ipc,scm,x11}
  demo_home=$demo_dir/data/tovra

  # The client's home, scratch and settings folders, its key store, the
  # bridge's socket folder (the core, started by the helper, finds it the same
  # way) and the service records.
  export XDG_DATA_HOME=$demo_dir/data XDG_CACHE_HOME=$demo_dir/cache XDG_CONFIG_HOME=$demo_dir/config
  export TOVRA_REGISTRY_FILE=$demo_dir/registry.json TOVRA_IPC_DIR=$demo_dir/ipc TOVRA_SCM_DIR=$demo_dir/scm
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    (umask 077 && mkdir -p "$demo_dir/runtime")
    export XDG_RUNTIME_DIR=$demo_dir/runtime
  fi
  export TOVRA_BIN_DIR=$demo_bin
  # Qt WebEngine's sandbox cannot run as root.
  if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
    demo_say "running as root: Qt WebEngine's sandbox is off (QTWEBENGINE_DISABLE_SANDBOX=1)"
  fi
  demo_token=$(sha256sum "$demo_bin/tovraCore.exe" | cut -d' ' -f1)
}

# True, after saying so, while a client holds the lock of the demo home in
# the state folder (default: the one demo_init chose).
demo_running() {
  local lock=${1:-$demo_dir}/data/tovra/tovra.lock
  if [ -e "$lock" ] && ! flock -n "$lock" true 2>/dev/null; then
    demo_say "the demo already runs (its client holds $lock): nothing started"
    return 0
  fi
  return 1
}

# A private Xvfb on the first display nobody holds. The server is given
# its number, so that it takes the display's lock (/tmp/.X<n>-lock) as X
# servers do: with -displayfd it takes none, and another program that picks
# a free display by the locks (xvfb-run -a, a second demo) would claim the
# same one. A display taken between the look and the start makes the server
# end at once; the next number is tried then.
demo_start_xvfb() {
  local auth=$demo_dir/x11/Xauthority cookie number
  demo_end_recorded xvfb "$(command -v Xvfb)" --left
  cookie=$(mcookie)
  : >"$auth" && chmod 0600 "$auth"
  for ((number = 10; number < 100; number++)); do
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    xauth -q -f "$auth" add ":$number" . "$cookie"
    # In a session of its own: Ctrl+C in the terminal must not end the X server
    # under the client before the client's exit path has run.
    setsid Xvfb ":$number" -nolisten tcp -auth "$auth" -screen 0 1280x800x24 2>"$demo_dir/xvfb.log" </dev/null &
    demo_xvfb_pid=$!
    demo_record xvfb "$demo_xvfb_pid"
    demo_wait_for 600 eval 'demo_xvfb_ready "$number" || ! demo_alive "$demo_xvfb_pid"' || true
    if demo_xvfb_ready "$number"; then
      export DISPLAY=:$number XAUTHORITY=$auth
      demo_start_tray_host
      return 0
    fi
    demo_alive "$demo_xvfb_pid" && break
  done
  demo_say "the private Xvfb did not start (see $demo_dir/xvfb.log)"
  return 1
}

# The server on :<n> is ours (its lock names our pid) and takes connections.
demo_xvfb_ready() {
  [ "$(tr -dc 0-9 2>/dev/null <"/tmp/.X$1-lock")" = "$demo_xvfb_pid" ] && [ -S "/tmp/.X11-unix/X$1" ] &&
    DISPLAY=:$1 XAUTHORITY=$demo_dir/x11/Xauthority xdpyinfo >/dev/null 2>&1
}

# A tray host on the private display, a panel at its top right edge: without
# one the client shows no tray icon, and its menu (with "退出 tovra") cannot
# be reached. Going on without it is no failure.
demo_start_tray_host() {
  if ! command -v trayer >/dev/null; then
    demo_say "no tray host (trayer is not installed): the tray icon does not show"
    return 0
  fi
  demo_end_recorded trayhost "$(command -v trayer)" --left
  trayer --edge top --align right --widthtype request --height 24 --SetDockType false --SetPartialStrut false \
    --transparent false --tint 0x333333 >"$demo_dir/trayhost.log" 2>&1 </dev/null &
  demo_trayhost_pid=$!
  demo_record trayhost "$demo_trayhost_pid"
}

# The user's X display (XWayland under Wayland) through Qt's xcb platform;
# without one, or with --private, a private Xvfb.
demo_start_display() {
  export QT_QPA_PLATFORM=xcb
  if [ "${1:-}" != --private ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    demo_display_note="your X display $DISPLAY"
    return 0
  fi
  demo_start_xvfb || return 1
  demo_display_note="a private Xvfb on $DISPLAY (pid $demo_xvfb_pid), X authority $XAUTHORITY, the tray at its top right"
  [ "${1:-}" = --private ] || demo_say "no X display to show the window on: it opens on a private Xvfb ($DISPLAY), out of sight"
}

# The process ids of what runs in the background are kept in <name>.pid, so
# that a run killed before it could stop them is cleaned up by the next.
demo_record() { echo "$2" >"$demo_dir/$1.pid"; }
# demo_end_recorded <name> <executable> [--left]: ends the recorded process if
# it still runs that executable (--left: one a killed run left, and says so).
demo_end_recorded() {
  local pid
  pid=$(cat "$demo_dir/$1.pid" 2>/dev/null || true)
  if demo_alive "$pid" && demo_runs "$pid" "$2"; then
    [ "${3:-}" = --left ] && demo_say "stopping the $1 a killed run left behind (pid $pid)"
    demo_end "$pid" 30
  fi
  rm -f "$demo_dir/$1.pid"
}

demo_start_gateway() {
  local port=$demo_gateway_port log=$demo_dir/gateway.log
  demo_end_recorded gateway "$demo_bin/tovraFakeGateway" --left
  if demo_port_open "$port"; then
    demo_say "127.0.0.1:$port, the demo gateway's port, is taken by another program: stop it, or build with -DTOVRA_DEMO_GATEWAY_PORT=<another port>"
    return 1
  fi
  # The log is emptied before the start: the wait below reads it at once,
  # before the gateway's own redirection may have made it (the first run)
  # and must not find a line an earlier run wrote.
  : >"$log"
  # The gateway writes the stand-in core's answers for the demo's
  # configuration, so the core (started later, by the helper or the client)
  # reports the demo's nodes and groups.
  # Its accounts' records (orders, money, passwords) are kept beside the
  # client's home, so the service remembers what the kept session did;
  # deleting the folder starts both afresh.
  TOVRA_FAKE_GATEWAY_CORE_ANSWERS_FILE=$demo_dir/core-answers.json \
    TOVRA_FAKE_GATEWAY_RECORDS_FILE=$demo_dir/gateway-records.json \
    "$demo_bin/tovraFakeGateway" "$port" 1 >"$log" 2>&1 </dev/null &
  demo_gateway_pid=$!
  demo_record gateway "$demo_gateway_pid"
  demo_wait_for 600 eval 'grep -q "^gateway-1 https://" "$log" || ! demo_alive "$demo_gateway_pid"' || true
  if ! grep -q '^gateway-1 https://' "$log" || ! demo_alive "$demo_gateway_pid"; then
    demo_say "the demo gateway did not start on 127.0.0.1:$port: $(tail -n 3 "$log")"
    return 1
  fi
  # Records it could not use (a damaged file) are set aside and both
  # accounts start afresh: the user is told here, not only in the log.
  local refused
  refused=$(sed -n 's/^the records in .* are not used (\(.*\)): set aside, starting afresh$/\1/p' "$log" | head -n 1)
  if [ -n "$refused" ]; then
    demo_say "the demo gateway's records ($demo_dir/gateway-records.json) could not be used ($refused): set aside as gateway-records.json.refused; both demo accounts start afresh"
  fi
  export TOVRA_FAKE_CORE_ANSWERS_FILE=$demo_dir/core-answers.json
}

demo_sc() { "$demo_bin/sc" "$@" >/dev/null 2>&1; }

demo_helper_stopped() { "$demo_bin/sc" query "$demo_helper_service" 2>/dev/null | grep -q 'STATE *: 1 '; }

# Stops and deletes the demo's service record.
demo_remove_helper() {
  demo_sc query "$demo_helper_service" || return 0
  if ! demo_helper_stopped; then
    local pid
    pid=$(demo_helper_pid)
    demo_sc stop "$demo_helper_service"
    if ! demo_wait_for 300 demo_helper_stopped; then
      demo_say "the helper service did not stop within 30 s: ending it"
      if demo_alive "$pid" && demo_runs "$pid" "$demo_bin/tovraHelperService.exe"; then demo_end "$pid" 30; fi
    fi
  fi
  demo_sc delete "$demo_helper_service"
}

demo_helper_get() {
  curl -sS --max-time 10 -H "x-tovra-helper-token: $demo_token" "http://127.0.0.1:$demo_helper_port/$1" 2>/dev/null || true
}

demo_helper_up() { [ "$(demo_helper_get ping)" = ok ]; }

demo_helper_pid() { sed -n 's/^pid=//p' "$TOVRA_SCM_DIR/tovrahelperservice/status" 2>/dev/null || true; }

# The helper service, created and started as an installed service is; when
# its port is taken the client starts the core as its own child instead.
demo_start_helper() {
  demo_helper=0
  # A record a killed run left behind is the demo's own, its helper too.
  demo_remove_helper
  if demo_port_open "$demo_helper_port"; then
    demo_say "127.0.0.1:$demo_helper_port is taken (another helper service?): going on without the helper; the core starts as the client's child"
    return 0
  fi
  if ! "$demo_bin/sc" create "$demo_helper_service" binPath= "$demo_bin/tovraHelperService.exe" start= demand >/dev/null; then
    demo_say "could not create the helper service: going on without it"
    return 0
  fi
  demo_helper_created=1
  if ! demo_sc start "$demo_helper_service" || ! demo_wait_for 600 eval 'demo_helper_up || demo_helper_stopped' ||
    ! demo_helper_up; then
    demo_say "the helper service did not come up (see $TOVRA_SCM_DIR/tovrahelperservice/stderr.log): going on without it"
    demo_remove_helper
    demo_helper_created=
    return 0
  fi
  demo_helper=1
}

demo_start_client() {
  # Emptied first, as the gateway's: what reads it must find this run's lines only.
  : >"$demo_dir/client.log"
  "$demo_bin/tovra" "$@" >"$demo_dir/client.log" 2>&1 </dev/null &
  demo_client_pid=$!
}

# The core the helper runs, if any.
demo_helper_core_pid() { demo_helper_get status | sed -n 's/.*"coreRunning":true.*"pid":\([0-9]*\).*/\1/p'; }

# Direct children of a process.
demo_children() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' ' || true; }

# Ends a process by id: SIGTERM, then SIGKILL after <tenths> tenths of a second.
demo_end() {
  local pid=$1 tenths=${2:-50}
  demo_alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null
  if ! demo_wait_for "$tenths" eval "! demo_alive $pid"; then
    demo_say "process $pid did not end on SIGTERM: killing it"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null || true
}

# Stops everything the functions above started, each by its process id: the
# client with SIGTERM so that its exit path runs, the helper through `sc stop`
# and `sc delete`, then what either left of the core, the gateway, the Xvfb.
demo_stop() {
  local status=$?
  set +e
  local cores=() pid
  if demo_alive "${demo_client_pid:-}"; then
    for pid in $(demo_children "$demo_client_pid"); do cores+=("$pid"); done
    [ "${demo_helper:-0}" = 1 ] && cores+=($(demo_helper_core_pid))
    demo_end "$demo_client_pid" 150
  fi
  demo_client_pid=
  if [ -n "${demo_helper_created:-}" ]; then
    cores+=($(demo_helper_core_pid))
    demo_remove_helper
    demo_helper_created=
  fi
  for pid in "${cores[@]}"; do
    if demo_alive "$pid" && demo_runs "$pid" "$demo_bin/tovraCore.exe"; then
      demo_end "$pid" 30
    fi
  done
  [ -n "${demo_gateway_pid:-}" ] && demo_end_recorded gateway "$demo_bin/tovraFakeGateway"
  demo_gateway_pid=
  [ -n "${demo_trayhost_pid:-}" ] && demo_end_recorded trayhost "$(command -v trayer)"
  demo_trayhost_pid=
  [ -n "${demo_xvfb_pid:-}" ] && demo_end_recorded xvfb "$(command -v Xvfb)"
  demo_xvfb_pid=
  return "$status"
}
