#!/usr/bin/env bash
# Runs one step of a custom command (the build's RULE_LAUNCH_CUSTOM).
# qmlcachegen declares each compiled function's registers in an order that
# follows heap addresses, so the same QML gave other sources in every build
# tree and the compiler cache never served a fresh clone's. Each run of such
# declarations is sorted: they are default-constructed locals, so their order
# means nothing.
set -euo pipefail
if [ "${1##*/}" != qmlcachegen ]; then
  exec "$@"
fi
"$@"
out="" prev=""
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
[ -n "$out" ] && [ -f "$out" ] || exit 0
LC_ALL=C awk '
  function flush(  i, j, t) {
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && run[j - 1] > run[j]; j--) { t = run[j]; run[j] = run[j - 1]; run[j - 1] = t }
    for (i = 1; i <= n; i++) print run[i]
    n = 0
  }
  /^[A-Za-z_][A-Za-z0-9_:<>, ]*[ *]r[0-9]+_[0-9]+;$/ { run[++n] = $0; next }
  { flush(); print }
  END { flush() }
' "$out" >"$out.sorted"
mv -f "$out.sorted" "$out"
