#!/bin/sh
# Installs the build tree as a distribution would (prefix /usr, under a
# scratch DESTDIR) and checks that exactly the expected files land where
# shells, desktops and man look for them, that the desktop entry names the
# installed icons and that they have the sizes their folders promise, and
# that the installed desktop entry and metainfo are valid, the metainfo
# without even a pedantic hint, naming this release and screenshots that
# exist.
# Usage: installed_tree_test.sh CMAKE BUILD_DIR SCRATCH DESKTOP_ID VERSION
#        SOURCE_DIR DESKTOP_FILE_VALIDATE APPSTREAMCLI XMLLINT
set -eu
cmake=$1 build=$2 scratch=$3 id=$4 version=$5 source=$6
desktop_file_validate=$7 appstreamcli=$8 xmllint=$9

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

root=$scratch/root
rm -rf "$scratch"
mkdir -p "$scratch"
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }

LC_ALL=C sort >"$scratch/expected" <<LIST
usr/bin/morvelin
usr/bin/morvelin-convert
usr/share/applications/$id.desktop
usr/share/doc/morvelin-convert/changelog.gz
usr/share/doc/morvelin-convert/copyright
usr/share/doc/morvelin/changelog.gz
usr/share/doc/morvelin/copyright
usr/share/icons/hicolor/256x256/apps/$id.png
usr/share/icons/hicolor/48x48/apps/$id.png
usr/share/icons/hicolor/scalable/apps/$id.svg
usr/share/man/man1/morvelin-convert.1.gz
usr/share/man/man1/morvelin.1.gz
usr/share/metainfo/$id.metainfo.xml
LIST
(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/installed"
diff -u "$scratch/expected" "$scratch/installed" >&2 ||
  fail "the installed files are not the expected ones (- expected, + installed)"

for program in morvelin morvelin-convert; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done

desktop=$root/usr/share/applications/$id.desktop
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -n "$icon" ] || fail "the desktop entry names no icon"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
  fail "Icon=$icon names no installed icon"
# Icon loaders render only an svg root element in the SVG namespace.
svg_roots=$("$xmllint" --xpath \
  "count(/*[local-name()='svg' and namespace-uri()='http://www.w3.org/2000/svg'])" \
  "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg") ||
  fail "the icon is not well-formed XML"
[ "$svg_roots" = 1 ] || fail "the icon's root is not an SVG element"
for size in 48 256; do
  png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," ||
    fail "${png#"$root"/} is not a $size x $size PNG: $(file -b "$png")"
done

# desktop-file-validate still exits 0 on some errors, so any message fails.
if ! messages=$("$desktop_file_validate" "$desktop" 2>&1) || [ -n "$messages" ]; then
  fail "the installed desktop entry is not valid: $messages"
fi
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
# appstreamcli passes files with hints; their lines start with a severity.
hints=$("$appstreamcli" validate --pedantic --no-net "$metainfo" 2>&1) ||
  fail "the installed metainfo is not valid: $hints"
if printf '%s\n' "$hints" | grep '^[EWIP]: ' >&2; then
  fail "appstreamcli has the hints above on the installed metainfo"
fi

release=$("$xmllint" --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
[ "$release" = "$version" ] || fail "the metainfo's latest release is '$release', not $version"
images=$("$xmllint" --xpath '/component/screenshots/screenshot/image/text()' "$metainfo") ||
  fail "the metainfo has no screenshot"
for image in $images; do
  [ -f "$source/docs/${image##*/}" ] || fail "the screenshot $image is not among docs/"
done
