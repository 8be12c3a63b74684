#!/usr/bin/env bash
# build_configures_again.sh <source dir>: scripts/build.sh configures a tree
# again when a program the last configure looked for has come or gone, and
# not when nothing changed. On a small project beside a copy of the script,
# looking for a program of its own through cmake/TovraPrograms.cmake.
set -u
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

root=$work/root
mkdir -p "$root/scripts" "$root/cmake" "$work/path"
cp "$src/scripts/build.sh" "$root/scripts/"
cp "$src/cmake/TovraPrograms.cmake" "$root/cmake/"
cat >"$root/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(probe NONE)
include(cmake/TovraPrograms.cmake)
tovra_find_program(PROBE_TOOL tovra-build-probe-tool)
file(WRITE ${CMAKE_BINARY_DIR}/found "${PROBE_TOOL}\n")
add_custom_target(probe)
tovra_note_programs()
CMAKE
tool=$work/path/tovra-build-probe-tool
export PATH=$work/path:$PATH

# Builds the probe; the configure's message, if any, goes to $work/said.
build() { bash "$root/scripts/build.sh" "$work/build" --target probe >/dev/null 2>"$work/said"; }
found() { cat "$work/build/found"; }
configured() { grep -q 'build: configuring' "$work/said"; }

build || fail "the first build: $(cat "$work/said")"
[ "$(found)" = PROBE_TOOL-NOTFOUND ] || fail "found before it was there: $(found)"

build || fail "the second build"
configured && fail "configured again with nothing changed"

printf '#!/bin/sh\n' >"$tool"
chmod +x "$tool"
build || fail "the build after the program came"
[ "$(found)" = "$tool" ] || fail "a program installed since is not found: $(found)"

build || fail "the build after that"
configured && fail "configured again with nothing changed since the program came"

rm "$tool"
build || fail "the build after the program went"
[ "$(found)" = PROBE_TOOL-NOTFOUND ] || fail "a program removed since is still found: $(found)"

[ "$failed" = 0 ] && echo "build.sh configures again exactly when a program it looked for comes or goes"
exit "$failed"
