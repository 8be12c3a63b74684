#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs; quiet when they are present.
# With --list, prints the install list instead, one package per line.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-tools-dev
  qcoro-qt6-dev libyaml-cpp-dev nlohmann-json3-dev
  libssl-dev libsqlite3-dev libboost-dev libnghttp2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimdjson-dev
)
# Areas that need more list them, one package per line, in scripts/packages.d/*.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if compgen -G "$here/packages.d/*" >/dev/null; then
  while read -r p; do [ -n "$p" ] && packages+=("$p"); done < <(grep -hv '^#' "$here"/packages.d/*)
fi

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}" | sort -u
  exit 0
fi

# One query for all of them: one per package takes seconds. (It fails when
# one is unknown; the others are listed all the same.)
installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true; } |
  sed -n 's/^\([^ ]*\) install ok installed$/\1/p' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ $installed == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
