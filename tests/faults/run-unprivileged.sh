#!/bin/sh
# Runs a test program as an ordinary user: as itself when it is one, as
# "nobody" when it is root (whom file permissions do not stop). The program
# and the converter it runs are copied to a folder that user can reach, since
# the build may sit in a folder closed to others (a home folder, mktemp -d).
#
#   run-unprivileged.sh PROGRAM CONVERTER [ARGUMENT...]
set -eu
program=$1
converter=$2
shift 2
if [ "$(id -u)" -ne 0 ]; then
  MORVELIN_CONVERT=$converter exec "$program" "$@"
fi
copy=$(mktemp -d /tmp/morvelin-unprivileged-XXXXXX)
trap 'rm -rf "$copy"' EXIT
chmod 755 "$copy"
cp "$program" "$converter" "$copy/"
status=0
HOME=/tmp TMPDIR=/tmp MORVELIN_CONVERT="$copy/$(basename "$converter")" \
  setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups -- \
  "$copy/$(basename "$program")" "$@" || status=$?
exit "$status"
