#!/bin/sh
# Runs lintian on every Debian package in PACKAGES and fails on any tag of
# the severities in FAIL_ON (a comma-separated list such as error,warning).
# Usage: lintian_test.sh LINTIAN PACKAGES FAIL_ON
set -eu
lintian=$1 packages=$2 fail_on=$3

set -- "$packages"/*.deb
[ -f "$1" ] || { echo "FAIL: no package in $packages" >&2; exit 1; }
# Lintian warns on standard error that it runs as root, which the suite may.
"$lintian" --fail-on "$fail_on" --display-info --info "$@" || {
  echo "FAIL: lintian has tags of severity $fail_on on $*" >&2
  exit 1
}
