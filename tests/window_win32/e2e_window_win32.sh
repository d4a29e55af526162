#!/bin/sh
# Starts morvelin.exe under wine, in a wine prefix of its own at 120 dots per
# inch, on a private Xvfb display, and goes the road of a user: copies the
# instructions, opens SAMPLE by typing its path into the real open dialog,
# confirms the summary, copies the envelope and compares the X clipboard with
# what the converter writes for the same file; then opens a missing and an
# empty file and expects an error box each time, the window left as it was;
# last, converts and copies a pattern's worth of random bytes.
# X11 sees only the outside of a wine window: what only the system knows
# (the client area, the controls, the boxes' text, the buttons' state) is
# asked of it by window_facts.exe.
#
#   e2e_window_win32.sh WINE64 MORVELIN_EXE WINDOW_FACTS_EXE MORVELIN_CONVERT_EXE SAMPLE
set -eu

wine=$1
morvelin=$2
facts_exe=$3
convert=$4
sample=$5

wineserver=$(dirname "$wine")/wineserver
work=$(mktemp -d)
app_pid=""
# Polls every 0.2 s, for 30 s at most (or $patience seconds): on a loaded
# machine wine has been seen to take many seconds to show a window.
poll_seconds=0.2
patience=30
# shellcheck source=scripts/lib/x-session.sh
. "$(dirname "$0")/../../scripts/lib/x-session.sh"
cleanup() {
  if [ -d "$work/prefix" ]; then
    WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  fi
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

start_x
start_wine_prefix "$wine"
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f \
  >"$work/reg.log" 2>&1 || fail "could not set 120 dots per inch: $(cat "$work/reg.log")"
"$wineserver" -w

facts() {
  "$wine" "$facts_exe" "$@" 2>/dev/null | tr -d '\r'
}

windows_path() {
  "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'
}

mkdir "$work/samples"
cp "$sample" "$work/samples/sample.wav"
: >"$work/samples/empty.raw"
sample_path=$(windows_path "$work/samples/sample.wav")
empty_path=$(windows_path "$work/samples/empty.raw")
missing_path=$(windows_path "$work/samples")'\missing.raw'
[ -n "$sample_path" ] || fail "winepath gave no path for the sample"

"$wine" "$convert" "$sample_path" 2>"$work/convert.log" >"$work/expected" ||
  fail "the converter failed on $sample_path: $(cat "$work/convert.log")"

"$wine" "$morvelin" >"$work/morvelin.log" 2>&1 &
app_pid=$!

wait_until find_exact MORVELIN || fail "no window captioned MORVELIN: $(cat "$work/morvelin.log")"
window=$found

laid_out() {
  facts layout >"$work/layout"
  grep -q '^focus ' "$work/layout"
}
wait_until laid_out || fail "window_facts cannot see the window: $(cat "$work/layout")"
expect_fact() {
  grep -qxF "$1" "$work/layout" || fail "expected '$1' in: $(cat "$work/layout")"
}
expect_fact "caption MORVELIN"
expect_fact "dpi 120"
expect_fact "client 376 659"
expect_fact "toolwindow 1"
expect_fact "appwindow 1"
expect_fact "sizing 0"
expect_fact "minimize 0"
expect_fact "maximize 0"
expect_fact 'control1 Button 8 597 362 54 "COPY TO CLIPBOARD"'
expect_fact 'control2 Button 8 8 361 49 "OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE"'
expect_fact 'control3 msctls_progress32 8 64 361 21 ""'
grep -q '^control4 Scintilla 8 91 361 500 ' "$work/layout" ||
  fail "the text area is not the Scintilla control at its place: $(cat "$work/layout")"
expect_fact "focus control1"

# Tab goes round the buttons and the text area, never to the progress bar.
focus=""
focus_on() {
  focus=$(facts layout | sed -n 's/^focus //p')
  [ "$focus" = "$1" ]
}
for next in control2 control4 control1; do
  xdotool windowfocus --sync "$window" key Tab
  wait_until focus_on "$next" || fail "Tab put the focus on '$focus', not on $next"
done

# Clicks the middle of control $1 (1 to 4) where the system has put it.
click_control() {
  point=$(facts center "$1")
  [ -n "$point" ] || fail "no control $1 to click"
  # shellcheck disable=SC2086 # the point's x and y, two words
  xdotool mousemove $point click 1
}

box_text=""
read_box() {
  box_text=$(facts box) && [ -n "$box_text" ]
}

# Waits for the box captioned "Morvelin", reads its text and what the window
# shows behind it, checks that it sits in the middle of the screen's work
# area, presses Return in the box and waits until it has gone.
read_and_confirm_box() {
  wait_until find_exact Morvelin || fail "no box captioned Morvelin: $(cat "$work/morvelin.log")"
  box=$found
  wait_until read_box || fail "cannot read the box's text"
  behind_box=$(facts state)
  place=$(facts boxplace)
  [ "$place" = centred ] || fail "the box '$box_text' is not centred on the work area: $place"
  xdotool windowfocus --sync "$box" key Return
  wait_until not find_exact Morvelin || fail "the box captioned Morvelin did not close"
}

state=""
shows() {
  state=$(facts state)
  [ "$state" = "$1" ]
}

# The window puts the text with Windows' line breaks, CR LF; wine hands them
# to X11 programs as LF, the converter's.
clipboard_holds() {
  xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null
  cmp -s "$work/clipboard" "$1"
}

# Before any conversion, the instructions are copied.
instructions=$(dirname "$0")/../fixtures/instructions.txt
click_control 1
read_and_confirm_box
[ "$box_text" = "The XML envelope has been copied in the Windows clipboard." ] ||
  fail "the copy box says '$box_text'"
wait_until clipboard_holds "$instructions" ||
  fail "the clipboard does not hold the instructions: $(diff "$work/clipboard" "$instructions" | head -n 5)"

# open_file PATH: the open button, then PATH typed into the dialog's name box.
open_file() {
  click_control 2
  wait_until find_exact "LOAD 8 BITS MONO SAMPLE" || fail "no open dialog"
  xdotool windowfocus --sync "$found" key ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
}

bytes=$(wc -c <"$sample")
last=$((bytes - 1))
separator=$(locale decimal_point 2>/dev/null || echo .)
open_file "$sample_path"
read_and_confirm_box
case "$box_text" in
  "XML Envelope Generated. $last points created in "*" seconds.") ;;
  *) fail "the summary says '$box_text'" ;;
esac
# While the summary is open, the window has neither button.
[ "$behind_box" = "button \"COPY TO CLIPBOARD\" hidden
button \"OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE\" hidden
progress 0 $last $last" ] || fail "behind the summary the window shows: $behind_box"
seconds=${box_text#*created in }
seconds=${seconds% seconds.}
printf '%s\n' "$seconds" | grep -Eq "^[0-9]+[$separator][0-9]{2}\$" ||
  fail "the seconds '$seconds' are not written with the user's separator '$separator'"
as_converted="button \"COPY TO CLIPBOARD\" shown
button \"OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE\" shown
progress 0 $last $last"
wait_until shows "$as_converted" || fail "after the summary the window shows: $state"

click_control 1
read_and_confirm_box
wait_until clipboard_holds "$work/expected" ||
  fail "the clipboard differs from the converter's document: $(diff "$work/clipboard" "$work/expected" | head -n 5)"

# A missing and an empty file: an error box naming the file, and the window
# as it was, the envelope still in the text area.
open_file "$missing_path"
read_and_confirm_box
case "$box_text" in
  "Cannot open file \"$missing_path\". "?*) ;;
  *) fail "the error box for a missing file says '$box_text'" ;;
esac
wait_until shows "$as_converted" || fail "after a missing file the window shows: $state"

open_file "$empty_path"
read_and_confirm_box
[ "$box_text" = "File \"$empty_path\" is empty: there is nothing to convert." ] ||
  fail "the error box for an empty file says '$box_text'"
wait_until shows "$as_converted" || fail "after an empty file the window shows: $state"

printf 'placeholder' | xclip -selection clipboard
click_control 1
read_and_confirm_box
wait_until clipboard_holds "$work/expected" ||
  fail "after the failures the text area no longer holds the envelope"

# A pattern's worth of random bytes replaces the envelope whole.
head -c 131072 /dev/urandom >"$work/samples/pattern.raw"
pattern_path=$(windows_path "$work/samples/pattern.raw")
"$wine" "$convert" "$pattern_path" 2>"$work/convert.log" >"$work/pattern.expected" ||
  fail "the converter failed on $pattern_path: $(cat "$work/convert.log")"
open_file "$pattern_path"
read_and_confirm_box
case "$box_text" in
  "XML Envelope Generated. 131071 points created in "*) ;;
  *) fail "the summary for a pattern says '$box_text'" ;;
esac
click_control 1
read_and_confirm_box
wait_until clipboard_holds "$work/pattern.expected" ||
  fail "the clipboard differs from the converter's document for a pattern:" \
    "$(wc -c <"$work/clipboard") bytes, expected $(wc -c <"$work/pattern.expected")"

echo "not checked under wine: the font (another process cannot read it), task dialogs" \
  "and their place on the monitor nearest the window (wine has no visual themes on, so the" \
  "boxes are classic message boxes), screen readers (wine has none)"
echo "PASS: window MORVELIN, client 376x659 at 120 dpi; instructions, $sample and a pattern's" \
  "worth converted and copied; a missing and an empty file refused"
