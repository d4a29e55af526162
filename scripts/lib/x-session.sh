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

# Milliseconds for `xclip -o` to read the clipboard whole, within 5 minutes;
# checks that it got $1 bytes.
read_clipboard() {
  start=$(date +%s%N)
  got=$(timeout 300 xclip -o -selection clipboard | wc -c)
  end=$(date +%s%N)
  [ "$got" -eq "$1" ] || fail "the clipboard holds $got bytes, not $1"
  echo $(((end - start) / 1000000))
}

# Milliseconds for window_stopwatch ($stopwatch) to read the clipboard whole,
# keeping none of it; checks that it got $1 bytes.
lean_read() {
  # shellcheck disable=SC2046 # its two figures become $2 and $3
  set -- "$1" $("$stopwatch" read)
  [ "$3" -eq "$1" ] || fail "the clipboard holds $3 bytes, not $1"
  echo "$2"
}

# Milliseconds for `xclip -o` to read the file $1 whole from another xclip
# holding it, which takes the clipboard from its owner: what the owner's part
# of a paste is set against.
reference_read() {
  targets_before=$(timeout 10 xclip -o -selection clipboard -t TARGETS 2>/dev/null | tr '\n' ' ')
  xclip -quiet -i -selection clipboard <"$1" >/dev/null 2>&1 &
  holder=$!
  wait_until owned_by_another "$targets_before" || fail "xclip did not take the clipboard"
  read_clipboard "$(wc -c <"$1")"
  kill "$holder"
  wait "$holder" 2>/dev/null || true
}
owned_by_another() {
  [ "$(timeout 10 xclip -o -selection clipboard -t TARGETS 2>/dev/null | tr '\n' ' ')" != "$1" ]
}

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
# to download: the programs need neither. The X server runs no window
# manager, so wine is told that none manages its windows: it would otherwise
# wait 2 s for one each time a window goes (a dialog, a box).
start_wine_prefix() {
  WINEPREFIX="$work/prefix"
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
  "$1" wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$work/wineboot.log")"
  "$1" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >>"$work/wineboot.log" 2>&1 || fail "cannot set wine's X11 driver: $(cat "$work/wineboot.log")"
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
