#!/usr/bin/env bash
# scripts/build.sh [build-dir] [extra cmake arguments...] [--target <target>...]:
# configures and builds: everything, or only the targets named after --target.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of jobs (default: one
# per processor the process may use).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
configure=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    shift
    targets=("$@")
    break
  fi
  configure+=("$1")
  shift
done
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tovra-ccache}
# Paths relative to the checkout, so that clones and worktrees share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# nproc counts the processors this process may use (taskset), not the
# machine's; exported, so the Windows cross-build inside the build follows it.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# A configure of this project takes seconds even when nothing changed, so it
# runs only for a new tree, other arguments than the last ones given here
# (kept in a stamp file), or a program it looked for that has come or gone
# since (below). A configured tree runs it again by itself when a file it
# read changes (build.ninja's own rule: the CMakeLists.txt, the folders its
# globs read, and the files it declares in CMAKE_CONFIGURE_DEPENDS), so a
# settings change made by hand in between stays until the arguments do.
stamp=$build/.tovra-configured-with
wanted=$(printf '%s\n' "$root" "${configure[@]}")
# The programs the last configure looked for (cmake/TovraPrograms.cmake): one
# it did not find that the PATH holds now, or one it found that is gone, is
# looked for again (CMake would keep a path it found).
again=()
if [ -f "$build/.tovra-programs" ]; then
  while read -r var name found; do
    if [ -z "$found" ] || [[ $found == *-NOTFOUND ]]; then
      if command -v "$name" >/dev/null 2>&1; then again+=(-U "$var"); fi
    elif [ ! -x "$found" ]; then
      again+=(-U "$var")
    fi
  done <"$build/.tovra-programs"
fi
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ] \
  || [ ${#again[@]} -gt 0 ]; then
  printf 'build: configuring %s\n' "$build" >&2
  rm -f "$stamp"
  cmake -S "$root" -B "$build" -G Ninja "${again[@]}" "${configure[@]}" >/dev/null
  printf '%s\n' "$wanted" >"$stamp"
fi
cmake --build "$build" --parallel "$CMAKE_BUILD_PARALLEL_LEVEL" ${targets[@]:+--target "${targets[@]}"}
