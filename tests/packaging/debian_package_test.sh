#!/bin/sh
# Checks the Debian packages that build_debian_packages.sh made: their names,
# control fields and files; that each one's Depends covers the package of
# every shared library its program links, and that the converter's needs no
# Qt; that each package's changelog is for this version; and that the
# packaged converter writes byte for byte what the build tree's converter
# writes.
# Usage: debian_package_test.sh PACKAGES SCRATCH VERSION SUMMARY MAINTAINER
#        HOMEPAGE DESKTOP_ID BUILD_TREE_CONVERTER SAMPLE
set -eu
packages=$1 scratch=$2 version=$3 summary=$4 maintainer=$5 homepage=$6 id=$7
converter=$8 sample=$9

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
arch=$(dpkg --print-architecture)

expected_files() {
  case $1 in
    morvelin-convert)
      cat <<LIST
usr/bin/morvelin-convert
usr/share/doc/morvelin-convert/changelog.gz
usr/share/doc/morvelin-convert/copyright
usr/share/man/man1/morvelin-convert.1.gz
LIST
      ;;
    morvelin)
      cat <<LIST
usr/bin/morvelin
usr/share/applications/$id.desktop
usr/share/doc/morvelin/changelog.gz
usr/share/doc/morvelin/copyright
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/morvelin.1.gz
usr/share/metainfo/$id.metainfo.xml
LIST
      ;;
  esac
}

for package in morvelin-convert morvelin; do
  deb=$packages/${package}_${version}_$arch.deb
  [ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$packages")"
  case $package in
    morvelin) recommends=fonts-wine kind=window ;;
    *) recommends='' kind='command line' ;;
  esac

  while IFS='|' read -r name expected; do
    actual=$(dpkg-deb -f "$deb" "$name")
    [ "$actual" = "$expected" ] || fail "$package: $name is '$actual', not '$expected'"
  done <<FIELDS
Package|$package
Source|morvelin
Version|$version
Architecture|$arch
Section|sound
Maintainer|$maintainer
Homepage|$homepage
Recommends|$recommends
FIELDS

  description=$(dpkg-deb -f "$deb" Description)
  [ "$(printf '%s\n' "$description" | head -n 1)" = "$summary ($kind)" ] ||
    fail "$package: the description's first line is not '$summary ($kind)': $description"
  printf '%s\n' "$description" | tail -n +2 | grep -q 'Renoise' ||
    fail "$package: the description has no paragraph about the program: $description"

  expected_files "$package" | LC_ALL=C sort >"$scratch/$package.expected"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' |
    LC_ALL=C sort >"$scratch/$package.files"
  diff -u "$scratch/$package.expected" "$scratch/$package.files" >&2 ||
    fail "$package does not hold the expected files (- expected, + packaged)"
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
    fail "$package: the entries above are not owned by root"

  root=$scratch/$package
  dpkg -x "$deb" "$root"
  gzip -dc "$root/usr/share/doc/$package/changelog.gz" >"$scratch/$package.changelog"
  latest=$(dpkg-parsechangelog -l "$scratch/$package.changelog" -S Version)
  [ "$latest" = "$version" ] || fail "$package: the changelog's latest entry is $latest"

  dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/:.*//' |
    LC_ALL=C sort -u >"$scratch/$package.depends"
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
      owner=${owner%%:*}
      grep -qx "$owner" "$scratch/$package.depends" ||
        fail "$(basename "$program") links $needed from $owner, which Depends does not name"
    done
  done
done

for required in 'libqscintilla2-qt6-[0-9][0-9]*' libqt6widgets6; do
  grep -qx "$required" "$scratch/morvelin.depends" ||
    fail "morvelin's Depends names no $required: $(cat "$scratch/morvelin.depends")"
done
if grep -i 'qt' "$scratch/morvelin-convert.depends" >&2; then
  fail "morvelin-convert depends on the Qt packages above"
fi

"$scratch/morvelin-convert/usr/bin/morvelin-convert" "$sample" >"$scratch/packaged.xml"
"$converter" "$sample" >"$scratch/built.xml"
[ -s "$scratch/built.xml" ] || fail "the build tree's converter wrote nothing"
cmp "$scratch/built.xml" "$scratch/packaged.xml" ||
  fail "the packaged converter's document differs from the build tree's"
