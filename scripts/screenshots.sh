#!/usr/bin/env bash
# scripts/screenshots.sh [build-dir]: writes pictures of the pages, in each
# language the page test shows, to docs/screenshots/ from a window under Xvfb.
# Build first (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb TOVRA_SCREENSHOT_DIR="$root/docs/screenshots" \
  "$build/tests/test_pages" --gtest_filter='*Language*'
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb TOVRA_SCREENSHOT_DIR="$root/docs/screenshots" \
  "$build/tests/test_views" --gtest_filter='ToastViewTest.CardAtTheTopRightAboveAnOpenDialog'
