#!/usr/bin/env bash
# The README's test command: installs what is missing, builds (with the Windows
# helper cross-built into build/win, the client in its demo build, as the
# run command builds it) and runs every test, the Wine ones and the demo's too.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/deps.sh"
# The helper service's and the demo gateway's fixed ports.
bash "$root/scripts/reserve-ports.sh" 47890 47901
bash "$root/scripts/build.sh" "$root/build" -DTOVRA_BUILD_WINDOWS=ON -DTOVRA_DEMO=ON
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
