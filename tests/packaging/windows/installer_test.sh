#!/bin/sh
# The Windows installer as a user runs it, silently, under wine: for all
# users into a folder of our choosing, then for the current user into the
# default one. Each time the programs are where they belong and run, Apps &
# features lists Morvelin with its version, publisher and icon (the
# window's, or the converter's in an installer without the window), and the
# uninstaller leaves nothing behind: no file, no folder, no shortcut, no
# registry key.
# It runs in a wine prefix of its own on a private Xvfb display, where the
# installed window is started too.
# Usage: installer_test.sh SETUP VERSION WINE64 [window]
#   "window" when the installer holds the window (and so a Start-menu
#   shortcut).
set -eu
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
wine=$3
window=${4:-}
wineserver=$(dirname "$wine")/wineserver

work=$(mktemp -d)
# Polls every 0.2 s for 30 s at most: a loaded machine makes wine slow.
poll_seconds=0.2
patience=30
# shellcheck source=scripts/lib/x-session.sh
. "$(dirname "$0")/../../../scripts/lib/x-session.sh"
cleanup() {
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "not ok - $*"
  exit 1
}

start_x
start_wine_prefix "$wine"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvelin'
passed=0
failed=0

check() {
  if eval "$2"; then
    passed=$((passed + 1))
    echo "ok - $1"
  else
    failed=$((failed + 1))
    echo "not ok - $1"
  fi
}

# The program whose icon Apps & features shows.
if [ -n "$window" ]; then
  icon_program=morvelin.exe
else
  icon_program=morvelin-convert.exe
fi
# icon_is HIVE FILE: whether the DisplayIcon value of Morvelin's entry in
# HIVE names FILE (a file of the wine prefix), by the Windows name wine maps
# it to.
icon_is() {
  expected=$("$wine" winepath -w "$2" 2>/dev/null | tr -d '\r')
  actual=$("$wine" reg query "$1\\$key" /v DisplayIcon 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *DisplayIcon  *REG_SZ  *//p')
  [ -n "$expected" ] && [ "$actual" = "$expected" ]
}

window_shows() {
  [ -n "$(xdotool search --onlyvisible --name '^MORVELIN$' 2>/dev/null)" ]
}
window_gone() { ! window_shows; }

# Waits up to 60 s for the uninstaller: it copies itself away and runs from
# there, so the program started returns before it is done.
gone() {
  waited=0
  while [ -e "$1" ] && [ "$waited" -lt 60 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  [ ! -e "$1" ]
}

# MODE (AllUsers, CurrentUser) FOLDER (Unix) HIVE SHORTCUT (Unix)
# [/D=WINDOWS_FOLDER]
install_and_uninstall() {
  mode=$1
  folder=$2
  hive=$3
  shortcut=$4
  shift 4
  "$wine" "$setup" /S "/$mode" "$@" > /dev/null 2>&1 || true
  check "$mode: the converter is installed" "[ -f '$folder/morvelin-convert.exe' ]"
  check "$mode: the licences are installed" \
    "[ -f '$folder/LICENSE.txt' ] && [ -d '$folder/licences/libsndfile' ]"
  check "$mode: the README and the documents it links are installed" \
    "[ -f '$folder/README.md.txt' ] && [ -f '$folder/docs/converter.md.txt' ] &&
     [ -f '$folder/docs/windows.md.txt' ]"
  check "$mode: the converter carries its icon and version" \
    "wrestool -l '$folder/morvelin-convert.exe' | grep -q 'type=group_icon' &&
     wrestool -l '$folder/morvelin-convert.exe' | grep -q 'type=version'"
  check "$mode: the installed converter runs" \
    "[ \"\$(\"$wine\" '$folder/morvelin-convert.exe' --version 2>/dev/null | tr -d '\\r')\" = 'morvelin-convert $version' ]"
  check "$mode: Apps & features lists the version" \
    "\"$wine\" reg query '$hive\\$key' /v DisplayVersion 2>/dev/null | grep -q '$version'"
  check "$mode: Apps & features names the publisher" \
    "\"$wine\" reg query '$hive\\$key' /v Publisher 2>/dev/null | grep -q 'Morvelin Maintainers'"
  check "$mode: Apps & features takes its icon from the installed $icon_program" \
    "icon_is '$hive' '$folder/$icon_program'"
  if [ -n "$window" ]; then
    check "$mode: the window is installed, with its icon and version" \
    "wrestool -l '$folder/morvelin.exe' | grep -q 'type=group_icon' &&
     wrestool -l '$folder/morvelin.exe' | grep -q 'type=version'"
    check "$mode: the Start menu has its shortcut" "[ -f '$shortcut' ]"
    check "$mode: Scintilla's licence is installed" \
      "[ -f '$folder/licences/scintilla/License.txt' ] &&
       [ -f '$folder/licences/scintilla/debian-copyright' ]"
    "$wine" "$folder/morvelin.exe" > /dev/null 2>&1 &
    check "$mode: the installed window starts" "wait_until window_shows"
    # Closed, so that the uninstaller finds its file free.
    kill $! 2> /dev/null || true
    wait_until window_gone || true
  fi
  "$wine" "$folder/uninstall.exe" /S > /dev/null 2>&1 || true
  check "$mode: the uninstaller removes the folder and all in it" "gone '$folder'"
  check "$mode: the uninstaller removes the registry key" \
    "! \"$wine\" reg query '$hive\\$key' > /dev/null 2>&1"
  if [ -n "$window" ]; then
    check "$mode: the uninstaller removes the shortcut" "gone '$shortcut'"
  fi
}

drive_c=$WINEPREFIX/drive_c
install_and_uninstall AllUsers "$drive_c/morvelin-installer-test" HKLM \
  "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Morvelin.lnk" \
  '/D=C:\morvelin-installer-test'

user_folder=$(find "$drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
install_and_uninstall CurrentUser "$user_folder/AppData/Local/Programs/Morvelin" HKCU \
  "$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Morvelin.lnk"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
