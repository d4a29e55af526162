#!/bin/sh
# Runs a Windows test program that makes windows under wine64, in a wine
# prefix and on a private Xvfb display of its own: wine settles a prefix's
# display when its first program starts, so a shared prefix started without
# one (as the other tests' is) makes no window at all.
#   wine_on_display.sh WINE64 PROGRAM [ARGUMENT...]
set -eu
wine=$1
shift
work=$(mktemp -d)
# shellcheck source=scripts/lib/x-session.sh
. "$(dirname "$0")/../../scripts/lib/x-session.sh"
fail() {
  echo "wine_on_display: $*" >&2
  exit 1
}
cleanup() {
  if [ -d "$work/prefix" ]; then
    WINEPREFIX="$work/prefix" "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  fi
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start_x
start_wine_prefix "$wine"
"$wine" "$@"
