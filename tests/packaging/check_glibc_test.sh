#!/bin/sh
# check-glibc against programs whose needs are known: one needing glibc 2.35,
# one needing 2.36, alone or in a folder shaped like the Renoise tool's
# bundle, beside files that are not programs.
# Usage: check_glibc_test.sh CHECK_GLIBC NEEDS_2_35 NEEDS_2_36
set -eu
check=$1 needs_2_35=$2 needs_2_36=$3

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
failures=0

# A bundle whose library needs 2.36, and one with nothing but 2.35.
mkdir -p "$folder/newer/bin/linux/lib" "$folder/older/bin/linux/lib" "$folder/none"
cp "$needs_2_35" "$folder/newer/bin/linux/morvelin-convert"
cp "$needs_2_36" "$folder/newer/bin/linux/lib/libneeds.so.1"
cp "$needs_2_35" "$folder/older/bin/linux/morvelin-convert"
cp "$needs_2_35" "$folder/older/bin/linux/lib/libneeds.so.1"
for bundle in newer older none; do
  echo 'return {}' >"$folder/$bundle/main.lua"
done

# expect NAME STATUS TEXT NEWEST PATH...: check-glibc NEWEST PATH... exits
# with STATUS and says TEXT.
expect() {
  name=$1 status=$2 text=$3
  shift 3
  got=0
  output=$("$check" "$@" 2>&1) || got=$?
  case $output in
    *"$text"*) ;;
    *) got="$got, saying \"$output\"" ;;
  esac
  if [ "$got" != "$status" ]; then
    echo "FAIL: $name: expected $status and \"$text\", got $got" >&2
    failures=$((failures + 1))
  fi
}

expect "refuses a program needing 2.36" 1 "$needs_2_36 needs GLIBC_2.36" 2.35 "$needs_2_36"
expect "takes a program needing 2.35" 0 "the newest glibc the 1 files need is 2.35" 2.35 "$needs_2_35"
expect "refuses it with 2.34 the newest allowed" 1 "needs GLIBC_2.35" 2.34 "$needs_2_35"
expect "compares number by number: 2.35 is newer than 2.4" 1 "needs GLIBC_2.35" 2.4 "$needs_2_35"
expect "refuses a folder holding a library needing 2.36" 1 \
  "$folder/newer/bin/linux/lib/libneeds.so.1 needs GLIBC_2.36" 2.35 "$folder/newer"
expect "takes a folder's programs and libraries, passing over its other files" 0 \
  "the newest glibc the 2 files need is 2.35" 2.35 "$folder/older"
expect "refuses a folder without programs" 1 "holds no ELF file" 2.35 "$folder/none"
expect "refuses a file that is not a program" 1 "is not an ELF file" 2.35 "$folder/older/main.lua"

[ "$failures" -eq 0 ] || exit 1
echo "check_glibc_test: every case as expected"
