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
# The writes, each over another kind of name: a link to a user's file, a link
# to nothing, a hard link to a user's file, a link to another file of the
# folder, a plain file; and a write whose temporary name is a link.
for name in w-out w-hard d-hard m-hard precious-2; do printf '%s' "$name" >"$root/user/$name.txt"; done
printf 'w-plain' >"$root/install/w-plain"
printf 'same' >"$root/install/w-same-target.txt"
printf 'mynotes' >"$root/install/mynotes.txt"
printf 'w-taken' >"$root/install/w-taken"
ln -s "$root/user/w-out.txt" "$root/install/w-out"
ln -s "$root/user/missing-w" "$root/install/w-none"
ln -s "$root/install/w-same-target.txt" "$root/install/w-same"
ln -s "$root/user/precious-2.txt" "$root/install/w-taken.tmp"
ln -s "$root/install/mynotes.txt" "$root/install/notes-link"
ln -s "$root/install/mynotes.txt" "$root/install/notes-link-2"
ln "$root/user/w-hard.txt" "$root/install/w-hard"
ln "$root/user/d-hard.txt" "$root/install/d-hard"
ln "$root/user/m-hard.txt" "$root/install/m-hard"
# A folder beside the install folder whose name differs only in letter case,
# and a link in the install folder to the same name in it.
mkdir -p "$root/Local/Tindlewick" "$root/Local/tindlewick"
printf 'cased' >"$root/Local/tindlewick/state.json.bad"
ln -s "$root/Local/tindlewick/state.json.bad" "$root/Local/Tindlewick/state.json.bad"
TW_LINK_FIXTURE="C:\\$(basename "$root")" wine "$program" "$@"
rc=$?
# What the Windows side cannot see: the links to nothing are still links.
for name in link-none link-none-move taken saved.tmp saved-2.tmp w-taken.tmp notes-link-2; do
  if [ ! -L "$root/install/$name" ]; then echo "FAIL: install/$name is no longer a link" >&2; rc=1; fi
done
# Once the writes ran (they leave the marker writes-ran): each write over a
# link replaced the name, nothing was made where a link to nothing led, and a
# hard-linked user's file lost only the install's name.
if [ -e "$root/writes-ran" ]; then
  for name in w-out w-none w-same; do
    if [ -L "$root/install/$name" ]; then echo "FAIL: install/$name is still a link" >&2; rc=1; fi
  done
  if [ "$(stat -c %h "$root/user/w-hard.txt")" != 1 ]; then echo "FAIL: user/w-hard.txt kept the install's name" >&2; rc=1; fi
fi
if [ -e "$root/user/missing-w" ]; then echo "FAIL: a write through a link to nothing made user/missing-w" >&2; rc=1; fi
for pair in d-hard:2 m-hard:2; do
  links=$(stat -c %h "$root/user/${pair%%:*}.txt")
  if [ "$links" != "${pair##*:}" ]; then echo "FAIL: user/${pair%%:*}.txt has $links names, not ${pair##*:}" >&2; rc=1; fi
done
exit "$rc"
