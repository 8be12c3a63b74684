#!/usr/bin/env bash
# in_demo.sh <source dir> <build dir> <state dir> [--needs-helper] -- <command ...>
#
# Runs the command as the demo runs its client: the demo's stand-ins (the
# gateway's demo program, the helper service created and started through the
# `sc` stand-in) in a fresh state folder, the client's home, key store and
# service records there, and every request the stand-in core receives
# recorded in <state dir>/core-requests (TOVRA_FAKE_CORE_RECORD, set before
# the helper starts, so the core it starts records too). The command runs on
# a virtual X server of its own (xvfb-run) with Qt's X11 platform. Everything
# started here is stopped by process id at the end.
#
# Exit code 77 (skipped, for CTest) when another program holds a port the
# demo needs, or, with --needs-helper, when the helper could not run.
set -u
src=$1
build=$2
state=$3
shift 3
needs_helper=0
if [ "${1:-}" = --needs-helper ]; then
  needs_helper=1
  shift
fi
[ "${1:-}" = -- ] && shift

# shellcheck source=../../scripts/demo-lib.sh
source "$src/scripts/demo-lib.sh"
rm -rf "$state"
demo_init "$build" "$state" || exit 1
for port in "$demo_helper_port" "$demo_gateway_port"; do
  if demo_port_open "$port"; then
    echo "127.0.0.1:$port is taken by another program: skipped" >&2
    exit 77
  fi
done
trap demo_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export TOVRA_FAKE_CORE_RECORD=$demo_dir/core-requests
demo_start_gateway || exit 1
demo_start_helper
if [ "$needs_helper" = 1 ] && [ "$demo_helper" != 1 ]; then
  echo "the demo's helper service could not run: skipped" >&2
  exit 77
fi
export TOVRA_DEMO_HELPER=$demo_helper TOVRA_DEMO_STATE=$demo_dir

xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb "$@"
