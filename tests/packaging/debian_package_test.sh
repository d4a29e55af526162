#!/bin/sh
# Builds the Debian package with cpack into a scratch folder, checks its name
# and control fields, checks that Depends covers the package of every shared
# library the programs link, then unpacks it and checks that the packaged
# converter writes byte for byte what the build tree's converter writes.
# Usage: debian_package_test.sh CPACK CPACK_CONFIG SCRATCH VERSION SUMMARY
#        BUILD_TREE_CONVERTER SAMPLE
set -eu
cpack=$1 config=$2 scratch=$3 version=$4 summary=$5 converter=$6 sample=$7

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }

arch=$(dpkg --print-architecture)
deb=$scratch/out/morvelin_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$scratch/out")"

while IFS='|' read -r name expected; do
  actual=$(dpkg-deb -f "$deb" "$name")
  [ "$actual" = "$expected" ] || fail "$name is '$actual', not '$expected'"
done <<FIELDS
Package|morvelin
Version|$version
Architecture|$arch
Section|sound
Maintainer|Morvelin developers
Recommends|fonts-wine
FIELDS

description=$(dpkg-deb -f "$deb" Description)
[ "$(printf '%s\n' "$description" | head -n 1)" = "$summary" ] ||
  fail "the description's first line is not the summary: $description"
printf '%s\n' "$description" | tail -n +2 | grep -q 'Renoise' ||
  fail "the description has no paragraph about the program: $description"

dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/:.*//' |
  LC_ALL=C sort -u >"$scratch/depends"
for required in 'libqscintilla2-qt6-[0-9][0-9]*' libqt6widgets6; do
  grep -qx "$required" "$scratch/depends" ||
    fail "Depends names no $required: $(dpkg-deb -f "$deb" Depends)"
done

dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
  fail "the entries above are not owned by root"

root=$scratch/root
dpkg -x "$deb" "$root"
[ -f "$root/usr/share/doc/morvelin/copyright" ] || fail "the package has no copyright file"

# Every library a packaged program links comes from a package that Depends
# names, or the program may not start where the package installs.
for program in "$root"/usr/bin/*; do
  ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' >"$scratch/libraries"
  for needed in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(grep "/$needed\$" "$scratch/libraries" | head -n 1)
    [ -n "$path" ] || fail "$program: $needed is not found"
    # Merged /usr: dpkg may know the library under /lib or under /usr/lib.
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null ||
      dpkg -S "/usr$path" 2>/dev/null) || fail "$program: no package owns $path"
    package=${owner%%:*}
    grep -qx "$package" "$scratch/depends" ||
      fail "$(basename "$program") links $needed from $package, which Depends does not name"
  done
done

"$root/usr/bin/morvelin-convert" "$sample" >"$scratch/packaged.xml"
"$converter" "$sample" >"$scratch/built.xml"
[ -s "$scratch/built.xml" ] || fail "the build tree's converter wrote nothing"
cmp "$scratch/built.xml" "$scratch/packaged.xml" ||
  fail "the packaged converter's document differs from the build tree's"
