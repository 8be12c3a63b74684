#!/usr/bin/env bash
# Formats our C++ sources with the repository's .clang-format (generated
# catalogues excepted: their generator writes them). With --check, lists the
# files that would change and fails if there are any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  | grep -v -E '^src/client/l10n/(messages_[a-zA-Z_]+\.cpp|catalogues\.h)$')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
