# shellcheck shell=sh disable=SC2154
# Fetches Debian 12 source packages for the Windows build's libraries, sourced
# by scripts/build-windows-audio-libs and scripts/build-windows-scintilla.
# apt reads a sources list of its own (bookworm's main, deb-src alone) and
# keeps its package lists and cache in a folder of the build's, so the
# machine's apt configuration and state are neither needed nor changed, and
# no root rights are needed. apt still checks every file it fetches against
# the signed package lists.
#
# The caller sets debian_apt_dir (the folder apt keeps its state in) before
# its first call.

debian_apt_updated=""

debian_apt() {
  apt-get -o Dir::Etc::SourceList="$debian_apt_dir/sources.list" \
    -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$debian_apt_dir/lists" \
    -o Dir::Cache="$debian_apt_dir/cache" "$@"
}

# debian_source DIR PACKAGE: apt-get source PACKAGE in DIR, at the revision
# bookworm offers. The package lists are brought up to date on the first
# call; called in a subshell, every call would update them again.
debian_source() {
  if [ -z "$debian_apt_updated" ]; then
    mkdir -p "$debian_apt_dir/lists/partial" "$debian_apt_dir/cache/archives/partial" || return 1
    # apt runs in DIR, so its folders are named from the root.
    debian_apt_dir=$(cd "$debian_apt_dir" && pwd) || return 1
    echo 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]' \
      'http://deb.debian.org/debian bookworm main' >"$debian_apt_dir/sources.list" || return 1
    debian_apt -qq update || return 1
    debian_apt_updated=yes
  fi
  (cd "$1" && debian_apt source -qq --only-source "$2" >/dev/null)
}
