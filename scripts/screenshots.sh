#!/usr/bin/env bash
# scripts/screenshots.sh [build-dir]: rewrites the pictures in docs/screenshots/
# from windows under Xvfb: the client's own screens (sign-in view,
# registration dialog, a sign-in refused for a wrong password, home page and
# the demo build's pages and dialogs, tray menu, toast, the home page in
# the dark theme and in English with a toast over it,
# common dialog, start-up error screen) through the screenshot harness, and
# the pages in each language the page test shows. Build first
# (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shots="$root/docs/screenshots"
if [ ! -x "$build/bin/tovra_screenshots" ]; then
  echo "no screenshot harness in $build/bin: build first (bash scripts/build.sh $build)" >&2
  exit 1
fi
# A demo build's client asks the demo gateway for updates at start: it runs
# beside the harness for that, in a scratch state folder of its own.
if grep -qiE '^TOVRA_DEMO:BOOL=(ON|1|TRUE|YES|Y)$' "$build/CMakeCache.txt" 2>/dev/null; then
  # shellcheck source=scripts/demo-lib.sh
  source "$root/scripts/demo-lib.sh"
  state=$(mktemp -d "${TMPDIR:-/tmp}/tovra-screenshots-demo-XXXXXX")
  trap 'demo_stop; rm -rf "$state"' EXIT
  demo_init "$build" "$state"
  demo_start_gateway
  # The harness signs in to it for the home page.
  export TOVRA_SCREENSHOTS_GATEWAY=1
fi
xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb "$build/bin/tovra_screenshots" "$shots"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb TOVRA_SCREENSHOT_DIR="$shots" \
  "$build/tests/test_pages" --gtest_filter='*Language*:ShellLookTest.*'
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb TOVRA_SCREENSHOT_DIR="$shots" \
  "$build/tests/test_views" --gtest_filter='ToastViewTest.CardAtTheTopRightAboveAnOpenDialog'
