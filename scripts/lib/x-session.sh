# shellcheck shell=sh disable=SC2154
# Shell helpers for driving windows on a private Xvfb display, natively or
# under wine, sourced by the end-to-end tests and the window benchmarks. The
# caller has a folder of its own in $work and defines fail (a message, then
# exit); it may set poll_seconds and patience (how long wait_until waits at
# most, in seconds) at any time.

poll_seconds=${poll_seconds:-0.1}
patience=${patience:-30}
xvfb_pid=""

# Polls `$@` every $poll_seconds, for $patience seconds at most.
wait_until() {
  tries=$(awk -v p="$patience" -v s="$poll_seconds" 'BEGIN { printf "%d", p / s }')
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep "$poll_seconds"
  done
}
not() { ! "$@"; }

# The window whose caption is exactly $1, in $found (xdotool's name search
# ignores case, so "Morvelin" alone would also find "MORVELIN").
find_exact() {
  found=""
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = "$1" ] && found=$id && break
  done
  [ -n "$found" ]
}

# Presses Return in the box captioned $1 (default "Morvelin") once it shows,
# and waits until it has gone.
confirm_box() {
  caption=${1:-Morvelin}
  wait_until find_exact "$caption" || fail "no box captioned '$caption'"
  xdotool windowfocus --sync "$found" key Return
  wait_until not find_exact "$caption" || fail "the box captioned '$caption' did not close"
}

# The peak resident memory of process $1, in kB.
peak_kb() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }

# A fresh X server in DISPLAY, on a free display number that Xvfb picks and
# writes once it accepts clients.
start_x() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_until test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(cat "$work/display")"
  export DISPLAY
}
# A wine prefix of its own in $work/prefix, made with wine64 $1 and ready when
# this returns, for the programs run from here on. No Mono or Gecko to offer
# to download: the programs need neither.
start_wine_prefix() {
  WINEPREFIX="$work/prefix"
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  "$1" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$work/wineboot.log")"
  "$(dirname "$1")/wineserver" -w
}

# Xvfb removes its socket as it exits: waiting for that keeps it from removing
# the socket of a new server on the same display number.
stop_x() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}
