#!/usr/bin/env bash
# The README's run command: installs what is missing, builds in the same tree
# as the test command (build/, the demo build) only what the demo runs (the
# target tovra_demo: no tests, benchmarks or Windows cross-build) and starts
# tovra against its local stand-ins with scripts/demo.sh (options pass
# through: --check, --stand-ins-only).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# A demo that runs already is left alone, its build included.
source "$root/scripts/demo-lib.sh"
if demo_running "${TOVRA_DEMO_DIR:-$root/build/demo}"; then
  exit 1
fi
say() { printf 'run: %s\n' "$*" >&2; }
say "checking the Debian packages tovra needs (the first run installs them, which takes minutes)"
bash "$root/scripts/deps.sh"
# The helper service's and the demo gateway's fixed ports.
bash "$root/scripts/reserve-ports.sh" 47890 47901
say "building the demo client in $root/build (the first build takes several minutes; later runs build only what changed)"
bash "$root/scripts/build.sh" "$root/build" -DTOVRA_DEMO=ON --target tovra_demo
say "built; starting the demo"
exec bash "$root/scripts/demo.sh" "$@"
