#!/bin/sh
# Starts the real program on a private Xvfb display at 120 dots per inch, checks
# its main window as the X server sees it, closes it as a window manager's
# close button would and expects a clean exit.
#
#   e2e_window.sh MORVELIN SEND_WM_DELETE
set -eu

morvelin=$1
send_wm_delete=$2

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls `$@` every 0.1 s, for 10 s at most.
wait_until() {
  tries=100
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")"
export DISPLAY

mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb QT_FONT_DPI=120 "$morvelin" \
  >"$work/morvelin.log" 2>&1 &
app_pid=$!

# The name search ignores case and reads the pattern as a regular expression.
find_window() {
  window=$(xdotool search --onlyvisible --name '^MORVELIN$' 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_until find_window || fail "no window named MORVELIN: $(cat "$work/morvelin.log")"

title=$(xdotool getwindowname "$window")
[ "$title" = "MORVELIN" ] || fail "caption is '$title', not 'MORVELIN'"

# At 120 dots per inch the client area is the designed 376 x 659 pixels.
xwininfo -id "$window" >"$work/xwininfo"
width=$(sed -n 's/^ *Width: //p' "$work/xwininfo")
height=$(sed -n 's/^ *Height: //p' "$work/xwininfo")
[ "$width" = 376 ] && [ "$height" = 659 ] || fail "client area is ${width}x${height}, not 376x659"

xprop -id "$window" >"$work/xprop"
grep -q '^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL$' "$work/xprop" ||
  fail "not a normal window, so no taskbar entry: $(grep _NET_WM_WINDOW_TYPE "$work/xprop")"
! grep -q '_NET_WM_STATE_SKIP_TASKBAR' "$work/xprop" || fail "the window asks to skip the taskbar"
grep -q 'program specified minimum size: 376 by 659' "$work/xprop" &&
  grep -q 'program specified maximum size: 376 by 659' "$work/xprop" ||
  fail "the window is resizable: $(grep -A6 WM_NORMAL_HINTS "$work/xprop")"

"$send_wm_delete" "$window" || fail "could not ask the window to close"
# A watchdog ends the program should it outlive its window by 10 s.
(sleep 10 && kill "$app_pid") >/dev/null 2>&1 &
watchdog_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
kill "$watchdog_pid" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "morvelin exited with status $status: $(cat "$work/morvelin.log")"
echo "PASS: window MORVELIN, 376x659 at 120 dpi, closed cleanly"
