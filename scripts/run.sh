#!/usr/bin/env bash
# The README's run command: installs what is missing, builds the same tree as
# the test command (build/, the demo build) and starts tovra against its
# local stand-ins with scripts/demo.sh (options pass through: --check,
# --stand-ins-only).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DTOVRA_DEMO=ON
exec bash "$root/scripts/demo.sh" "$@"
