#!/usr/bin/env bash
# Runs the link tables (links_windows_tests.exe) on Unix links made in the
# Wine drive, which a Windows program cannot make itself.
#
#   tests/windows/run_link_tables.sh <program.exe> [gtest args...]
#
# Needs WINEPREFIX (and DISPLAY) of a Wine session already started. Makes a
# fresh folder under "$WINEPREFIX/drive_c/", the fixture in it (see
# links_windows_test.cpp), runs the program with the folder's Windows path in
# TW_LINK_FIXTURE, removes the folder, and exits with the program's code.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <program.exe> [gtest args...]" >&2; exit 2; }
[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX/drive_c" ] || { echo "$0: no Wine session (WINEPREFIX)" >&2; exit 2; }
program=$1
shift
root=$(mktemp -d "$WINEPREFIX/drive_c/tw-links.XXXXXX") || exit 2
trap 'rm -rf -- "$root"' EXIT
mkdir -p "$root/install" "$root/user"
printf 'plain' >"$root/install/plain.txt"
printf 'plain-move' >"$root/install/plain-move.txt"
for name in outside outside-move over precious; do printf '%s' "$name" >"$root/user/$name.txt"; done
printf 'saved' >"$root/install/saved"
printf 'saved' >"$root/install/saved-2"
ln -s "$root/user/precious.txt" "$root/install/saved.tmp"
ln -s "$root/user/outside.txt" "$root/install/link-out"
ln -s "$root/user/outside-move.txt" "$root/install/link-out-move"
ln -s "$root/user/over.txt" "$root/install/link-over"
for name in link-none link-none-move taken saved-2.tmp; do ln -s "$root/user/missing" "$root/install/$name"; done
# A user's folder below the install folder, and links to its files from
# names of the same files in the install folder.
mkdir -p "$root/install/mine"
for name in below below-move; do
  printf '%s' "$name" >"$root/install/mine/$name.txt"
  ln -s "$root/install/mine/$name.txt" "$root/install/$name.txt"
done
TW_LINK_FIXTURE="C:\\$(basename "$root")" wine "$program" "$@"
rc=$?
# What the Windows side cannot see: the links to nothing are still links.
for name in link-none link-none-move taken saved.tmp saved-2.tmp; do
  if [ ! -L "$root/install/$name" ]; then echo "FAIL: install/$name is no longer a link" >&2; rc=1; fi
done
exit "$rc"
