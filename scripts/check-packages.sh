#!/usr/bin/env bash
# scripts/check-packages.sh [build-dir...]: after a build, fails when a Debian
# package owns a file the build read and the install step would not bring it
# to a fresh machine. The files read are the headers in each build's
# dependency log, the libraries on its link lines and the system QML modules
# the sources import; the install step brings what scripts/deps.sh lists and
# what those pull in through apt's dependencies (Depends and Pre-Depends;
# recommends are left out, as the install step leaves them out). A machine
# that already holds a package hides its absence from the list until a fresh
# machine meets it, so this names every such package.
# Without arguments it checks <root>/build and, when it was made, the Windows
# cross-build beside it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
builds=("$@")
if [ ${#builds[@]} -eq 0 ]; then
  builds=("$root/build")
  [ -f "$root/build/win-build/build.ninja" ] && builds+=("$root/build/win-build")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
multiarch=$(gcc -print-multiarch)

# What the builds read, as absolute paths outside the checkout and the builds.
: >"$work/read"
for build in "${builds[@]}"; do
  build=$(cd "$build" && pwd)
  [ -f "$build/build.ninja" ] || { echo "check-packages: $build holds no build" >&2; exit 2; }
  # The compiler as the build found it (a cross toolchain file sets it
  # outside the cache).
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n1)
  # Headers: every dependency the compiler reported for every object.
  ninja -C "$build" -t deps | awk '/^[ \t]+\// { print $1 }' >>"$work/read"
  # Libraries: paths of shared or static libraries and -l names on the
  # commands; a -l name is found where that build's compiler finds it.
  ninja -C "$build" -t commands | tr ' ' '\n' | sed 's/^-Wl,//' |
    grep -E '^/.*\.(so(\.[0-9]+)*|a)$|^-l[A-Za-z0-9_+.-]+$' | sort -u |
    while read -r token; do
      case $token in
        -l*)
          lib=${token#-l}
          for found in "$("$compiler" -print-file-name="lib$lib.so")" "$("$compiler" -print-file-name="lib$lib.a")"; do
            case $found in /*) echo "$found"; break ;; esac
          done
          ;;
        *) echo "$token" ;;
      esac
    done >>"$work/read"
done
grep -v -e "^$root/" "$work/read" | sort -u >"$work/files"

# System QML modules: the Qt modules any QML or JavaScript file imports.
qml_dir=/usr/lib/$multiarch/qt6/qml
missing_modules=()
while read -r module; do
  qmldir="$qml_dir/${module//.//}/qmldir"
  if [ -f "$qmldir" ]; then
    echo "$qmldir" >>"$work/files"
  else
    missing_modules+=("$module")
  fi
done < <(grep -rhoE '^[[:space:]]*\.?import[[:space:]]+Qt[A-Za-z0-9_.]*' \
           --include='*.qml' --include='*.js' "$root/src" "$root/tests" "$root/bench" 2>/dev/null |
         awk '{ print $2 }' | sort -u)

# Who owns each file: dpkg's lists, looked up as read, then as the file the
# path leads to, then in the other half of the merged /usr.
awk 'FNR == 1 { pkg = FILENAME; sub(/.*\//, "", pkg); sub(/\.list$/, "", pkg); sub(/:.*/, "", pkg) }
     { print $0 "\t" pkg }' /var/lib/dpkg/info/*.list | sort -t $'\t' -k1,1 -u >"$work/owners"
tr '\n' '\0' <"$work/files" | xargs -0 readlink -m >"$work/real"
paste "$work/files" "$work/real" | awk -F '\t' '{
    n = split($1 "\t" $2, forms, "\t")
    for (i = 1; i <= n; i++) {
      print forms[i] "\t" $1
      if (forms[i] ~ /^\/usr\//) { other = forms[i]; sub(/^\/usr/, "", other) } else other = "/usr" forms[i]
      print other "\t" $1
    }
  }' | sort -t $'\t' -k1,1 -u >"$work/candidates"
join -t $'\t' -j 1 "$work/candidates" "$work/owners" | awk -F '\t' '{ print $2 "\t" $3 }' |
  sort -u >"$work/owned"
cut -f2 "$work/owned" | sort -u >"$work/needed"

# What the install step brings: the list and its dependencies' closure over
# the installed packages (an alternative or a virtual package is met by any
# installed package that is or provides it).
bash "$root/scripts/deps.sh" --list >"$work/listed"
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
  awk -F '\t' '$1 ~ /^ii/ { print $2 "\t" $3 "\t" $4 }' >"$work/installed"
awk -F '\t' '
  function bare(n) { gsub(/\(.*\)|\[.*\]|<.*>/, "", n); gsub(/[ \t]/, "", n); sub(/:.*/, "", n); return n }
  FNR == NR { want[$1] = 1; next }
  {
    installed[$1] = 1; deps[$1] = deps[$1] ", " $3
    np = split($2, provided, ",")
    for (i = 1; i <= np; i++) { p = bare(provided[i]); if (p != "") providers[p] = providers[p] " " $1 }
  }
  END {
    n = 0
    for (p in want) if (p in installed) { queue[++n] = p; brought[p] = 1 }
    for (q = 1; q <= n; q++) {
      nd = split(deps[queue[q]], groups, ",")
      for (g = 1; g <= nd; g++) {
        na = split(groups[g], alts, "|")
        for (a = 1; a <= na; a++) {
          d = bare(alts[a]); if (d == "") continue
          cands = (d in installed ? d : "") " " providers[d]
          nc = split(cands, cs, " ")
          for (c = 1; c <= nc; c++) if (cs[c] != "" && !(cs[c] in brought)) { brought[cs[c]] = 1; queue[++n] = cs[c] }
        }
      }
    }
    for (p in brought) print p
  }' "$work/listed" "$work/installed" | sort -u >"$work/brought"

comm -23 "$work/needed" "$work/brought" >"$work/unlisted"
status=0
if [ ${#missing_modules[@]} -gt 0 ]; then
  echo "check-packages: QML modules imported but not installed here: ${missing_modules[*]}" >&2
  status=1
fi
if [ -s "$work/unlisted" ]; then
  echo "check-packages: the build read files of packages the install step (scripts/deps.sh, scripts/packages.d/) does not bring:" >&2
  while read -r pkg; do
    example=$(awk -F '\t' -v p="$pkg" '$2 == p { print $1; exit }' "$work/owned")
    echo "  $pkg (e.g. $example)" >&2
  done <"$work/unlisted"
  status=1
fi
if [ $status -eq 0 ]; then
  echo "check-packages: the install step brings all $(wc -l <"$work/needed") packages whose files the build read"
fi
exit $status
