#!/bin/sh
# Runs the given command as an ordinary user: as itself when it is one, as
# "nobody" when it is root (whom file permissions do not stop).
#
#   run-unprivileged.sh PROGRAM [ARGUMENT...]
set -eu
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
nobody=$(id -u nobody)
if ! setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups test -x "$1"; then
  echo "run-unprivileged: user nobody cannot run $1 (a folder on its path is closed to others)" >&2
  exit 1
fi
export HOME=/tmp
exec setpriv --reuid="$nobody" --regid="$(id -g nobody)" --clear-groups -- "$@"
