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
# runs only for a new tree or other arguments than the last ones given here
# (kept in a stamp file). A configured tree runs it again by itself when a
# CMakeLists.txt or a folder its globs read changes (build.ninja's own rule),
# so a settings change made by hand in between stays until the arguments do.
stamp=$build/.tovra-configured-with
wanted=$(printf '%s\n' "$root" "${configure[@]}")
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
  printf 'build: configuring %s\n' "$build" >&2
  rm -f "$stamp"
  cmake -S "$root" -B "$build" -G Ninja "${configure[@]}" >/dev/null
  printf '%s\n' "$wanted" >"$stamp"
fi
cmake --build "$build" --parallel "$CMAKE_BUILD_PARALLEL_LEVEL" ${targets[@]:+--target "${targets[@]}"}
