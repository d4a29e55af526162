#!/bin/sh
# Starts the real program on a private Xvfb display at 120 dots per inch, checks
# its main window as the X server sees it, then goes the road of a user: opens
# SAMPLE through the real file dialog, confirms the summary, copies the
# envelope, confirms, and compares the clipboard with what the converter
# writes for the same file; the same for a pattern's worth of random bytes,
# and a copy by hand after it. Finally closes the window as a window
# manager's close button would and expects a clean exit.
#
#   e2e_window.sh MORVELIN SEND_WM_DELETE MORVELIN_CONVERT SAMPLE
set -eu

morvelin=$1
send_wm_delete=$2
convert=$3
sample=$4

work=$(mktemp -d)
app_pid=""
# Polls every 0.1 s, for 30 s at most: on a loaded machine (the package
# builds and lintian run beside this test) the window has been seen to take
# over 10 s to show a box.
poll_seconds=0.1
patience=30
# shellcheck source=scripts/lib/x-session.sh
. "$(dirname "$0")/../../scripts/lib/x-session.sh"
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  [ ! -s "$work/morvelin.log" ] || sed 's/^/morvelin: /' "$work/morvelin.log" >&2
  exit 1
}

start_x

mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_FONT_DPI=120 "$morvelin" \
  >"$work/morvelin.log" 2>&1 &
app_pid=$!

# The name search ignores case and reads the pattern as a regular expression.
find_window() {
  window=$(xdotool search --onlyvisible --name '^MORVELIN$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_until find_window || fail "no window named MORVELIN"

title=$(xdotool getwindowname "$window")
[ "$title" = "MORVELIN" ] || fail "caption is '$title', not 'MORVELIN'"

# At 120 dots per inch the client area is the designed 376 x 659 pixels.
xwininfo -id "$window" >"$work/xwininfo"
width=$(sed -n 's/^ *Width: //p' "$work/xwininfo")
height=$(sed -n 's/^ *Height: //p' "$work/xwininfo")
if [ "$width" != 376 ] || [ "$height" != 659 ]; then
  fail "client area is ${width}x${height}, not 376x659"
fi

xprop -id "$window" >"$work/xprop"
grep -q '^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL$' "$work/xprop" ||
  fail "not a normal window, so no taskbar entry: $(grep _NET_WM_WINDOW_TYPE "$work/xprop")"
! grep -q '_NET_WM_STATE_SKIP_TASKBAR' "$work/xprop" || fail "the window asks to skip the taskbar"
if ! grep -q 'program specified minimum size: 376 by 659' "$work/xprop" ||
  ! grep -q 'program specified maximum size: 376 by 659' "$work/xprop"; then
  fail "the window is resizable: $(grep -A6 WM_NORMAL_HINTS "$work/xprop")"
fi

# Clicks at a point of the main window given in designed (120 dpi) pixels,
# which at 120 dpi are the window's own pixels.
click_at() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

# "OPEN 8BITS MONO 11KHz or 22KHz RAW SAMPLE WAVE" sits at 8,8 361x49.
click_at 188 32
wait_until find_exact "LOAD 8 BITS MONO SAMPLE" || fail "no open dialog"
dialog=$found
xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$sample"
xdotool key Return
wait_until find_exact "Morvelin" || fail "no summary box"
confirm_box "Morvelin"

# "COPY TO CLIPBOARD" sits at 8,597 362x54.
click_at 189 624
confirm_box "Morvelin"

xclip -o -selection clipboard >"$work/clipboard" || fail "nothing on the clipboard"
"$convert" "$sample" >"$work/expected" || fail "the converter failed on $sample"
tr -d '\r' <"$work/clipboard" >"$work/clipboard.lf"
cmp -s "$work/clipboard.lf" "$work/expected" ||
  fail "the clipboard differs from the converter's document: $(diff "$work/clipboard.lf" "$work/expected" | head -n 5)"
# Selecting the whole text claims X11's PRIMARY selection too, as selecting
# does in any X11 program.
xclip -o -selection primary >"$work/primary" || fail "nothing in the PRIMARY selection"
cmp -s "$work/primary" "$work/clipboard" || fail "the PRIMARY selection differs from the clipboard"

# A pattern's worth of points is a text of several MiB, which other programs
# are given in pieces: it must come out whole from both selections.
head -c 131072 /dev/urandom >"$work/pattern.raw"
click_at 188 32
wait_until find_exact "LOAD 8 BITS MONO SAMPLE" || fail "no open dialog the second time"
xdotool windowfocus --sync "$found" key ctrl+a
xdotool type --delay 5 "$work/pattern.raw"
xdotool key Return
confirm_box "Morvelin"
click_at 189 624
confirm_box "Morvelin"
"$convert" "$work/pattern.raw" >"$work/pattern.expected" || fail "the converter failed"
for selection in clipboard primary; do
  xclip -o -selection "$selection" | tr -d '\r' >"$work/pattern.$selection" ||
    fail "nothing in the $selection selection after the large copy"
  cmp -s "$work/pattern.$selection" "$work/pattern.expected" ||
    fail "the $selection selection differs from the converter's document for a pattern:" \
      "$(wc -c <"$work/pattern.$selection") bytes, expected $(wc -c <"$work/pattern.expected")"
done
# What the user copies by hand afterwards is on the clipboard, not the whole
# text copied before.
click_at 100 300
xdotool key ctrl+Home shift+Right shift+Right shift+Right shift+Right shift+Right ctrl+c
copied=""
by_hand() {
  copied=$(xclip -o -selection clipboard)
  [ "$copied" = "<?xml" ]
}
wait_until by_hand || fail "the clipboard holds $(printf %s "$copied" | wc -c) bytes, not the five copied by hand"

"$send_wm_delete" "$window" || fail "could not ask the window to close"
# A watchdog ends the program should it outlive its window by 10 s.
(sleep 10 && kill "$app_pid") >/dev/null 2>&1 &
watchdog_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
kill "$watchdog_pid" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "morvelin exited with status $status"
echo "PASS: window MORVELIN, 376x659 at 120 dpi; $sample and a pattern's worth converted and copied; closed cleanly"
