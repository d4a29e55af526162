#!/bin/sh
# The converter as a process, on what differs between systems: bytes that
# text mode would change, standard input from a file and from a pipe, -o over
# an existing file, names beyond ASCII, the form of an error line, and an
# interrupt while the output is written. The same checks run on the Linux
# build and, under wine, on the Windows build, against the literal document
# of the sample fixture and documents built here from the literal table of
# point values, so both builds give the same bytes.
# Usage: converter_io_test.sh TESTS_FOLDER COMMAND...
#   TESTS_FOLDER is the source tree's tests/; COMMAND... runs the converter,
#   e.g. "wine64 /path/to/morvelin-convert.exe".
set -eu
tests=$(cd "$1" && pwd)
values=$tests/fixtures/point-values.txt
shift
# The converter's own name (the last word of COMMAND), to tell a Windows
# program from a native one.
for converter_name; do :; done

# Wine turns names and arguments into UTF-16 by the locale's character set.
LC_ALL=C.UTF-8
export LC_ALL

work=$(mktemp -d "${TMPDIR:-/tmp}/morvelin-io-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
passed=0
failed=0

pass() {
  passed=$((passed + 1))
  echo "ok - $1"
}

fail() {
  failed=$((failed + 1))
  echo "not ok - $1: $2"
}

# The document for the bytes of FILE, from the table of point values.
expected_document() {
  count=$(wc -c < "$1")
  printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '<Envelope doc_version="0">' \
    '  <PlayMode>Curve</PlayMode>' "  <Length>$((count - 1))</Length>" \
    '  <ValueQuantum>0.0</ValueQuantum>' '  <Polarity>Bipolar</Polarity>' '  <Points>'
  od -An -v -tu1 "$1" | awk -v values="$values" '
    BEGIN { while ((getline line < values) > 0) { split(line, f, "\t"); v[f[1]] = f[2] } }
    { for (i = 1; i <= NF; i++) printf "    <Point>%d,%s</Point>\n", n++, v[$i] }'
  printf '%s\n' '  </Points>' '</Envelope>'
}

# Whether FILE holds exactly the bytes of EXPECTED.
same() {
  cmp -s "$1" "$2"
}

# What the folder holds, one name a line, hidden names too.
listing() {
  find . -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort
}

cp "$tests/fixtures/sine.wav" sine.wav
if "$@" sine.wav > out.xml 2> err.txt && same out.xml "$tests/fixtures/sine.xml"; then
  pass "the sample fixture gives its literal document"
else
  fail "the sample fixture" "$(cat err.txt)"
fi
rm sine.wav

# CR, LF, the DOS end-of-file mark, 0xFF and NUL, each where a text mode
# would act on it: at the start, inside and at the end.
printf '\r\n\032A\377\000\r\n\032\r' > controls.raw
expected_document controls.raw > controls.xml

if "$@" controls.raw > out.xml 2> err.txt && same out.xml controls.xml && [ ! -s err.txt ]; then
  pass "a file to standard output passes CR, LF, 0x1A and 0xFF unchanged"
else
  fail "a file to standard output" "$(cat err.txt)"
fi

if "$@" - < controls.raw > out.xml 2> err.txt && same out.xml controls.xml; then
  pass "standard input redirected from a file"
else
  fail "standard input redirected from a file" "$(cat err.txt)"
fi

# More than the 4 MiB kept in memory, so the rest is spooled to a temporary
# file; 0x1A and CR come up many times.
head -c 4195304 /dev/urandom > large.raw
expected_document large.raw > large.xml
# shellcheck disable=SC2002 # a pipe, not the file, is what this reads
if cat large.raw | "$@" - > out.xml 2> err.txt && same out.xml large.xml; then
  pass "standard input from a pipe, spooled past 4 MiB"
else
  fail "standard input from a pipe" "$(cat err.txt)"
fi
rm -f large.raw large.xml out.xml

mkdir replace && cd replace
cp ../controls.raw in.raw
printf 'the previous document\r\n' > out.xml
if "$@" -o out.xml in.raw > stdout.txt 2> ../err.txt && same out.xml ../controls.xml &&
  [ ! -s stdout.txt ] && [ "$(listing)" = "$(printf 'in.raw\nout.xml\nstdout.txt')" ]; then
  pass "-o replaces an existing file and leaves nothing else behind"
else
  fail "-o over an existing file" "$(cat ../err.txt; listing)"
fi
cd ..

mkdir unicode && cd unicode
cp ../controls.raw 'échantillon ж.raw'
if "$@" -o 'résultat ж.xml' 'échantillon ж.raw' 2> ../err.txt && same 'résultat ж.xml' ../controls.xml &&
  [ "$(listing)" = "$(printf 'résultat ж.xml\néchantillon ж.raw')" ]; then
  pass "input and -o names beyond ASCII"
else
  fail "names beyond ASCII" "$(cat ../err.txt; listing)"
fi
cd ..

# One line: "morvelin-convert: FILE: reason", FILE as typed, in UTF-8.
status=0
"$@" 'manquant é.raw' > out.xml 2> err.txt || status=$?
if [ "$status" = 1 ] && [ ! -s out.xml ] && [ "$(wc -l < err.txt)" = 1 ] &&
  ! grep -q "$(printf '\r')" err.txt &&
  grep -Eq '^morvelin-convert: manquant é\.raw: [^[:cntrl:]]*[^.[:cntrl:]]$' err.txt; then
  pass "an error is one line naming the file as typed: $(cat err.txt)"
else
  fail "the error line" "status $status, $(od -c err.txt | head -5)"
fi

status=0
"$@" -o 'missing/out.xml' controls.raw 2> err.txt || status=$?
if [ "$status" = 1 ] &&
  grep -Eq "^morvelin-convert: missing/out\.xml: cannot create a file in folder 'missing': [^[:cntrl:]]+$" err.txt; then
  pass "an output in a missing folder names the folder: $(cat err.txt)"
else
  fail "the missing folder" "status $status, $(cat err.txt)"
fi

# Refused as the shell's ">" would refuse it: on Windows the read-only
# attribute (which wine gives a file without write permission) refuses it
# whoever the user is; elsewhere, root may write it.
mkdir read-only && cd read-only
printf 'kept\n' > out.xml
chmod a-w out.xml
status=0
"$@" -o out.xml ../controls.raw 2> ../err.txt || status=$?
case $converter_name in
  *.exe) refused=yes ;;
  *) if [ -w out.xml ]; then refused=no; else refused=yes; fi ;;
esac
if [ "$refused" = no ]; then
  if [ "$status" = 0 ] && same out.xml ../controls.xml; then
    pass "a write-protected output, writable for this user, is replaced"
  else
    fail "a write-protected output writable for this user" "$(cat ../err.txt)"
  fi
elif [ "$status" = 1 ] && [ "$(cat out.xml)" = kept ] && [ "$(listing)" = out.xml ] &&
  grep -q '^morvelin-convert: out\.xml: ' ../err.txt; then
  pass "a write-protected output is refused and kept: $(cat ../err.txt)"
else
  fail "a write-protected output" "status $status, $(cat ../err.txt; listing)"
fi
chmod u+w out.xml
cd ..

# Interrupted while the document is written over an existing file: no
# temporary file is left and the file is unchanged. The converter starts
# with interrupts as a terminal gives them, not ignored as background jobs
# start.
mkdir interrupted && cd interrupted
truncate -s 1G long.raw
printf 'the previous document\n' > out.xml
env --default-signal=INT "$@" -o out.xml long.raw 2> ../err.txt &
pid=$!
waited=0
while [ -z "$(find . -maxdepth 1 -name '.morvelin-*')" ] && [ "$waited" -lt 600 ]; do
  sleep 0.05
  waited=$((waited + 1))
done
kill -INT "$pid" 2> /dev/null || true
wait "$pid" || true
if [ "$waited" -lt 600 ] && [ "$(listing)" = "$(printf 'long.raw\nout.xml')" ] &&
  [ "$(cat out.xml)" = 'the previous document' ]; then
  pass "an interrupt removes the temporary file and keeps the output"
else
  fail "an interrupt" "waited $waited, $(cat ../err.txt; listing)"
fi
cd ..

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
