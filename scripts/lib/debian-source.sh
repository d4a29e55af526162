# shellcheck shell=sh disable=SC2154
# Fetches Debian 12 source packages for the Windows build's libraries, sourced
# by scripts/build-windows-audio-libs and scripts/build-windows-scintilla.
# apt reads a sources list of its own (bookworm's main, deb-src alone) and
# keeps its package lists and cache in a folder of the caller's, so the
# machine's apt configuration and state are neither needed nor changed, and
# no root rights are needed. apt still checks every file it fetches against
# the signed package lists.
#
# The caller sets debian_apt_dir (the folder apt keeps its state in) before
# its first call, and source_packages: the source packages it builds, and
# the only ones debian_source fetches, since they key the cache of its
# results (scripts/windows-lib-cache).

debian_apt_updated=""

debian_apt() {
  apt-get -o Dir::Etc::SourceList="$debian_apt_dir/sources.list" \
    -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$debian_apt_dir/lists" \
    -o Dir::Cache="$debian_apt_dir/cache" "$@"
}

# Brings the package lists up to date, once: called in a subshell, it would
# update them again. Offline, lists fetched before are used, with apt's
# warning.
debian_apt_update() {
  [ -z "$debian_apt_updated" ] || return 0
  mkdir -p "$debian_apt_dir/lists/partial" "$debian_apt_dir/cache/archives/partial" || return 1
  # apt may run in another folder, so its folders are named from the root.
  debian_apt_dir=$(cd "$debian_apt_dir" && pwd) || return 1
  echo 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]' \
    'http://deb.debian.org/debian bookworm main' >"$debian_apt_dir/sources.list" || return 1
  if ! debian_apt -qq update; then
    ls "$debian_apt_dir"/lists/*_Sources* >/dev/null 2>&1 || return 1
    echo "debian-source: the package lists could not be updated; using those fetched before" >&2
  fi
  debian_apt_updated=yes
}

debian_source_known() {
  for known in $source_packages; do
    [ "$known" != "$1" ] || return 0
  done
  echo "debian-source: $1 is not among the source packages (source_packages) that key the cache" >&2
  return 1
}

# debian_source DIR PACKAGE: apt-get source PACKAGE in DIR, at the revision
# bookworm offers.
debian_source() {
  debian_source_known "$2" && debian_apt_update || return 1
  (cd "$1" && debian_apt source -qq --only-source "$2" >/dev/null)
}

# debian_build_key FILE...: what a build of $source_packages depends on,
# for scripts/windows-lib-cache: the Debian version of each that
# debian_source would fetch (from the name of its .dsc), and a checksum of
# each FILE (of every file of a folder) and of this one, named from the
# source tree's top, where the caller is.
debian_build_key() {
  debian_apt_update || return 1
  # shellcheck disable=SC2086 # one word a package
  versions=$(debian_apt source --print-uris -qq --only-source $source_packages |
    sed -n "s/^'[^']*' \([^_]*\)_\(.*\)\.dsc .*/\1 \2/p") || return 1
  for key_package in $source_packages; do
    if ! printf '%s\n' "$versions" | grep -q "^$key_package "; then
      echo "debian-source: apt offers no source package $key_package" >&2
      return 1
    fi
  done
  printf '%s\n' "$versions"
  find "$@" scripts/lib/debian-source.sh -type f | LC_ALL=C sort | xargs sha256sum
}
