#!/usr/bin/env bash
# One fuzz target's replay under Wine: its committed seeds, and the corpus
# the last fuzz run kept when there is one.
#
#   fuzz_replay.sh SESSION fuzz_replay.exe TARGET SEEDS KEPT
set -uo pipefail
lib=$(dirname "$0")/../../scripts/lib
. "$lib/wine-session.sh"
session=$1 exe=$2 target=$3 seeds=$4 kept=$5
args=("$target=$(ws_winpath "$seeds")")
if [ -d "$kept" ] && [ -n "$(ls -A "$kept")" ]; then
  args+=("$target=$(ws_winpath "$kept")")
else
  echo "# fuzz replay $target: no corpus kept by a fuzz run ($kept), the seeds only"
fi
exec "$lib/wine-run" "$session" --expect '^fuzz-replay: [1-9][0-9]* passed, 0 failed$' "$exe" "${args[@]}"
