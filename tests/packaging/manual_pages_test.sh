#!/bin/sh
# Renders each compressed manual page as man does for a reader and fails on
# any warning from man or groff, and checks that the page's NAME line, which
# whatis and apropos index, names its own program.
# Usage: manual_pages_test.sh MAN LEXGROG PAGE...
set -eu
man=$1 lexgrog=$2
shift 2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for page in "$@"; do
  [ -f "$page" ] || fail "there is no $page"
  program=$(basename "$page" .1.gz)
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    "$man" --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
    fail "man cannot render $page: $warnings"
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"

  whatis=$(LC_ALL=C.UTF-8 "$lexgrog" "$page") || fail "lexgrog finds no NAME line in $page"
  case $whatis in
    *": \"$program - "?*) ;;
    *) fail "the NAME line of $page does not name $program: $whatis" ;;
  esac
done
