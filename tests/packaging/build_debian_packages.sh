#!/bin/sh
# Makes the Debian packages with cpack into OUT, afresh, for the tests that
# inspect them.
# Usage: build_debian_packages.sh CPACK CPACK_CONFIG OUT
set -eu
cpack=$1 config=$2 out=$3

rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" --config "$config" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "FAIL: cpack failed" >&2
  exit 1
fi
