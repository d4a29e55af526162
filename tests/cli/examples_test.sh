#!/bin/sh
# Runs every example command that the Markdown documents given (the README
# and docs/*.md), the converter's --help and its manual page show, as the
# text gives it, and checks it against the text: so that a change which moves
# a figure fails here until the text says so too.
#
# The commands and the figures are read from the texts themselves:
# - Markdown: each indented code block holding a converter command follows a
#   marker line, `<!-- example: KEY=VALUE ... -->`, then a blank line.
# - Manual page (help2man's include): each .RS block holding a converter
#   command (.B lines) follows a marker line `.\" example: KEY=VALUE ...`.
# - --help: the "e.g." lines, which state no figures.
# The keys of a marker:
#   points=N    the command's documents hold N points in all
#   lines=L     its one document spans L pattern lines (Length + 1 = L x 256)
#   times=A,B   its one document's first points stand at times A, B, ...
#   NAME.xml=N  it writes the document NAME.xml, of N points; with such keys
#               it writes exactly the documents named
#   NAME=FILE   NAME is the fixture FILE (for examples of syntax alone)
# Every figure of a marker must also be in the prose that leads to its
# block, so that neither can change without the other.
#
# The sounds are made by the sox commands (`sox ... -n ... FILE synth ...`)
# that the same text shows: the Markdown documents' for all of them (a sound
# one of them makes serves the others), the manual page's for the manual page
# and for --help, whose page it is. Each command must
# succeed without a warning, and each of its documents be valid against the
# envelope schema and move by at least 5 % of the range: an example whose
# envelope is nearly a flat line shows a musician nothing worth copying.
# Usage: examples_test.sh CONVERTER SCHEMA FIXTURES MANUAL_INCLUDE MARKDOWN...
set -eu
converter=$1 schema=$2 fixtures=$(cd "$3" && pwd) manual=$4
shift 4
[ "$#" -gt 0 ] || { echo "usage: $0 CONVERTER SCHEMA FIXTURES MANUAL_INCLUDE MARKDOWN..." >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/morvelin-examples-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# The commands run as the texts give them, so the converter, sox and xmllint
# are found by their names; SOX and XMLLINT name the tools where not on PATH.
ln -s "$(cd "$(dirname "$converter")" && pwd)/$(basename "$converter")" \
  "$work/bin/morvelin-convert"
ln -s "${SOX:-$(command -v sox)}" "$work/bin/sox"
ln -s "${XMLLINT:-$(command -v xmllint)}" "$work/bin/xmllint"
PATH=$work/bin:$PATH
export PATH

# One line a recipe, example or finding, its fields split by the unit
# separator (a tab is white space to read, which would join empty fields):
#   recipe  WHERE  COMMAND
#   example WHERE  MARKER  PROSE  COMMAND
#   error   WHERE  MESSAGE
# shellcheck disable=SC2016 # awk's fields, not the shell's
extract='
function reset() { marker = ""; marked = 0; prose = "" }
function code(line, where) {
  if (format == "roff") gsub(/\\-/, "-", line)
  if (line ~ /^sox / && line ~ / -n / && line !~ /\|/) {
    print "recipe\037" where "\037" line
  } else if (line ~ /^(sox .*\| )?morvelin-convert / && line !~ /\[OPTIONS\]/) {
    if (marked) print "example\037" where "\037" marker "\037" prose "\037" line
    else print "error\037" where "\037an example without a marker: " line
  }
}
function marker_line(text) {
  if (marked) print "error\037" FILENAME ":" FNR "\037a marker with no block after the one before"
  sub(/^[^:]*: */, "", text)
  sub(/ *-->$/, "", text)
  marker = text
  marked = 1
}
function text_line(line) {
  if (marked) print "error\037" FILENAME ":" FNR "\037a marker not followed by its block"
  prose = prose " " line
}
# Each file starts afresh: a marker at the end of one must not take the first
# block of the next.
function end_of_file() {
  if (marked && !block) print "error\037" where "\037a marker with no block after it"
  block = 0
  blank = 0
  reset()
}
BEGIN { reset() }
FNR == 1 && NR > 1 { end_of_file() }
END { end_of_file() }
format == "markdown" {
  where = FILENAME ":" FNR
  if (block && /^    /) { code(substr($0, 5), where); next }
  if (/^$/) { blank = 1; next }
  if (block) { block = 0; reset() }
  if (blank && /^    /) { block = 1; blank = 0; code(substr($0, 5), where); next }
  blank = 0
  if (/^<!-- example:/) marker_line($0)
  else if (/^#/) reset()
  else text_line($0)
}
format == "roff" {
  where = FILENAME ":" FNR
  if (/^\.RS/) { block = 1; next }
  if (/^\.RE/) { block = 0; reset(); next }
  if (block) { if (/^\.B /) code(substr($0, 4), where); next }
  if (/^\.\\" example:/) marker_line($0)
  else if (/^\[/) reset()
  else if (!/^\./) text_line($0)
}
'

us=$(printf '\037')
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# Makes the sounds a text's recipes make, each once, in the folder $1.
make_sounds() {
  mkdir "$1"
  grep '^recipe' "$work/$2.tsv" > "$1.tsv" || true
  while IFS=$us read -r _ where line; do
    name=$(printf '%s\n' "$line" | awk '{ for (i = 2; i <= NF; i++) if ($i == "synth") print $(i - 1) }')
    if [ -z "$name" ]; then
      fail "$where: no file named before synth in: $line"
    elif [ -e "$1/$name" ]; then
      grep -qxF "$line" "$1/.recipes" || fail "$where: $name is made twice, differently"
    else
      (cd "$1" && sh -c "$line") || fail "$where: the recipe fails: $line"
      printf '%s\n' "$line" >> "$1/.recipes"
    fi
  done < "$1.tsv"
}

# Whether the number $1 is among the numbers of $2, read with or without
# groups of thousands ("4,096" is 4096).
in_prose() {
  PROSE=$2 LC_ALL=C awk -v want="$1" 'BEGIN {
    text = ENVIRON["PROSE"]
    while (match(text, /[0-9],[0-9][0-9][0-9]([^0-9]|$)/)) {
      text = substr(text, 1, RSTART) substr(text, RSTART + 2)
    }
    while (match(text, /[0-9]+(\.[0-9]+)?/)) {
      if (substr(text, RSTART, RLENGTH) == want) exit 0
      text = substr(text, RSTART + RLENGTH)
    }
    exit 1
  }'
}

# Prints a document's point count, Length, lowest and highest value, and its
# first three times joined by commas.
stats() {
  LC_ALL=C awk -F '[<>,]' '
    /<Length>/ { length_ = $3 }
    /<Point>/ {
      value = $4 + 0
      if (points == 0 || value < low) low = value
      if (points == 0 || value > high) high = value
      if (points < 3) times = times (points ? "," : "") $3
      points++
    }
    END { print points + 0, length_, low, high, times }' "$1"
}

# Runs one example in a folder of its own and checks it; $1 is the folder of
# its text's sounds.
check() {
  sounds=$1 where=$2 marker=$3 prose=$4 command=$5
  n=$((n + 1))
  run=$work/run-$n
  mkdir "$run"
  for sound in "$sounds"/*; do ln -s "$sound" "$run/"; done
  for pair in $marker; do
    case $pair in
      points=* | lines=* | times=* | *.xml=*) ;;
      *=*)
        [ -f "$fixtures/${pair#*=}" ] || { fail "$where: no fixture ${pair#*=}"; return; }
        ln -s "$fixtures/${pair#*=}" "$run/${pair%%=*}"
        ;;
      *) fail "$where: not KEY=VALUE in the marker: $pair" && return ;;
    esac
  done

  if ! (cd "$run" && sh -c "$command") > "$run.out" 2> "$run.err"; then
    fail "$where: $command: fails: $(cat "$run.err")"
    return
  fi
  if grep -qi warning "$run.err"; then
    fail "$where: $command: warns: $(cat "$run.err")"
  fi

  documents=$(cd "$run" && find . -maxdepth 1 -type f -name '*.xml' | sed 's|^\./||' | sort)
  [ -s "$run.out" ] && documents="$documents${documents:+ }$run.out"
  [ -n "$documents" ] || { fail "$where: $command: writes no document" && return; }
  total=0 count=0
  for document in $documents; do
    path=$document
    case $path in /*) ;; *) path=$run/$document ;; esac
    if ! xmllint --noout --schema "$schema" "$path" 2> "$run.xmllint"; then
      fail "$where: $command: $document is not valid: $(cat "$run.xmllint")"
    fi
    # shellcheck disable=SC2046 # its figures become $1 to $5
    set -- $(stats "$path")
    total=$((total + $1)) count=$((count + 1))
    if LC_ALL=C awk -v low="$3" -v high="$4" 'BEGIN { exit !(high - low < 0.05) }'; then
      fail "$where: $command: $document is nearly flat, from $3 to $4"
    fi
    span=$(($2 + 1)) first=$5
  done
  case $command in
    *--preview*)
      svgs=$(cd "$run" && find . -maxdepth 1 -type f -name '*.svg')
      [ -n "$svgs" ] || fail "$where: $command: draws no picture"
      for svg in $svgs; do
        xmllint --noout "$run/$svg" || fail "$where: $command: $svg is not XML"
      done
      ;;
  esac

  named=""
  for pair in $marker; do
    key=${pair%%=*} value=${pair#*=}
    case $key in
      points)
        [ "$total" -eq "$value" ] || fail "$where: $command: $total points, the text says $value"
        ;;
      lines)
        if [ "$count" -ne 1 ] || [ "$span" -ne $((value * 256)) ]; then
          fail "$where: $command: spans $span points, not $value lines"
        fi
        ;;
      times)
        case $count:$first, in
          1:"$value",*) ;;
          *) fail "$where: $command: first times $first, the text says $value" ;;
        esac
        ;;
      *.xml)
        named="$named $key"
        if [ -f "$run/$key" ]; then
          # shellcheck disable=SC2046 # its figures become $1 to $5
          set -- $(stats "$run/$key")
          [ "$1" -eq "$value" ] || fail "$where: $command: $key has $1 points, the text says $value"
        else
          fail "$where: $command: writes no $key"
        fi
        case $prose in *"$key"*) ;; *) fail "$where: the text does not name $key" ;; esac
        ;;
      *) continue ;;
    esac
    for number in $(printf '%s\n' "$value" | tr ',' ' '); do
      in_prose "$number" "$prose" || fail "$where: the marker's $key=$value is not in the text"
    done
  done
  # shellcheck disable=SC2086 # both lists are split into their names
  if [ -n "$named" ] && [ "$(printf '%s\n' $named | sort | xargs)" != "$(echo $documents | xargs)" ]; then
    fail "$where: $command: writes $documents, the text names$named"
  fi
}

LC_ALL=C awk -v format=markdown "$extract" "$@" > "$work/markdown.tsv"
LC_ALL=C awk -v format=roff "$extract" "$manual" > "$work/manual.tsv"
"$converter" --help | sed -n 's/^  e\.g\. //p' |
  while read -r command; do printf 'example%s--help%s%s%s%s\n' "$us" "$us" "$us" "$us" "$command"; done > "$work/help.tsv"
[ -s "$work/help.tsv" ] || fail "--help shows no example"

make_sounds "$work/markdown-sounds" markdown
make_sounds "$work/manual-sounds" manual

n=0
for text in markdown manual help; do
  sounds=$work/$text-sounds
  [ "$text" = help ] && sounds=$work/manual-sounds
  grep -c '^example' "$work/$text.tsv" > /dev/null || fail "$text: no example found"
  while IFS=$us read -r kind where marker prose command; do
    case $kind in
      error) fail "$where: $marker" ;;
      example)
        before=$failures
        check "$sounds" "$where" "$marker" "$prose" "$command" < /dev/null
        [ "$failures" -ne "$before" ] || echo "ok $where: $command"
        ;;
    esac
  done < "$work/$text.tsv"
done

[ "$failures" -eq 0 ]
