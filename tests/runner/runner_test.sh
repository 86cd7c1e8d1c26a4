#!/usr/bin/env bash
# The test runner's own test: small fixtures that pass, fail, crash, exit
# early with 0, run no checks, are skipped or are disabled, run through the
# project's own scripts (scripts/lib/wine-run, scripts/lib/e2e-scenario,
# scripts/lib/ctest-summary, scripts/e2e, scripts/windows-tables) in a tree
# of their own, each with the verdict it must get. No Wine: a stand-in named
# wine runs each program itself, so only the runner is under test.
#
#   runner_test.sh verdicts|selection SOURCE CASES
# SOURCE is the repository; CASES the built fixture_cases program.
set -uo pipefail
part=$1 src=$2 cases=$3
work=$(mktemp -d /tmp/tw-runner.XXXXXX) || exit 1
trap 'rm -rf -- "$work"' EXIT
passes=0 failures=0

check() {  # check WHAT GOT WANT
  if [ "$2" = "$3" ]; then
    echo "ok - $1"
    passes=$((passes + 1))
  else
    printf 'FAIL - %s\n  got:  %s\n  want: %s\n' "$1" "${2//$'\n'/$'\n        '}" "${3//$'\n'/$'\n        '}"
    failures=$((failures + 1))
  fi
}

# A checkout of its own: the real scripts, a presets file whose windows tree
# is the fixture tree, a session file that needs no Xvfb, the driver among
# the files e2e-scenario requires beside it.
repo=$work/repo
mkdir -p "$repo/build" "$work/bin" "$work/prefix" "$work/driver" "$work/product"
ln -s -- "$src/scripts" "$repo/scripts"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/wine"
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH"
printf 'WINEPREFIX=%q\nDISPLAY=\n' "$work/prefix" >"$work/session.env"
cp -- "$src/tests/runner/fixture_driver.sh" "$work/driver/tw_e2e.exe"
touch "$work/driver/tw_plant.dll" "$work/driver/tw_probe_load.exe" "$work/driver/tw_probe_fonts.dll" \
      "$work/product/TindlewickSetup.exe" "$work/product/Tindlewick.exe"
cat >"$repo/CMakePresets.json" <<'EOF'
{
  "version": 6,
  "configurePresets": [{"name": "windows", "generator": "Unix Makefiles", "binaryDir": "${sourceDir}/build/windows"}],
  "testPresets": [{"name": "windows", "configurePreset": "windows"}]
}
EOF
if ! cmake -S "$src/tests/runner/fixture" -B "$repo/build/windows" \
     -DSCRIPTS="$repo/scripts" -DSESSION="$work/session.env" -DCASES="$cases" \
     -DDRIVER="$work/driver/tw_e2e.exe" -DBIN="$work/product" >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAIL - the fixture tree did not configure"
  exit 1
fi

# Each test's status in a JUnit report: "name status" lines, sorted.
statuses() {
  python3 -c '
import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    print(case.get("name"), case.get("status"))' "$1" | sort
}

# Runs the fixture tree's tests selected by ARGS, as scripts/test does, and
# its summary: sets SUMMARY (the summary's lines) and SUMMARY_RC.
run_tree() {
  rm -f "$repo/build/junit-windows.xml"
  (cd "$repo" && ctest --test-dir build/windows -j2 --output-junit "$repo/build/junit-windows.xml" "$@") \
    >"$work/ctest.log" 2>&1
  SUMMARY=$(python3 "$repo/scripts/lib/ctest-summary" 0 "$repo/build/windows" 2>&1)
  SUMMARY_RC=$?
}

case $part in
  verdicts)
    run_tree
    check "each fixture's verdict from CTest" "$(statuses "$repo/build/junit-windows.xml")" "$(sort <<'EOF'
Fixture.Passes run
Fixture.Fails fail
Fixture.Crashes fail
Fixture.ExitsEarly fail
Fixture.Skipped notrun
Fixture.Off disabled
e2e.pass run
e2e.fail fail
e2e.crash fail
e2e.early fail
e2e.nochecks fail
e2e.miscount fail
EOF
)"
    # Only what ran and passed is a pass; what was skipped or disabled is
    # named on a line of its own and fails the run.
    check "the summary of every fixture" "$(grep -v '^  ' <<<"$SUMMARY")" "e2e: 1 passed, 5 failed
windows-tables: 1 passed, 5 failed
not run: 1 skipped, 1 disabled: Fixture.Skipped, Fixture.Off
total: 2 passed, 10 failed"
    check "the summary's exit code with failures" "$SUMMARY_RC" 1
    # What each e2e fixture's driver counted, as the summary shows it.
    check "each e2e fixture's own count" "$(grep '^  e2e\.' <<<"$SUMMARY" | sed 's/ in [0-9]* s$//' | sort)" "$(sort <<'EOF'
  e2e.pass: pass: 2 checks passed, 0 failed
  e2e.fail: fail: 1 checks passed, 1 failed
  e2e.crash: crash: 1 checks passed, 2 failed
  e2e.early: early: 2 checks passed, 1 failed
  e2e.nochecks: nochecks: 0 checks passed, 1 failed
  e2e.miscount: miscount: 1 checks passed, 1 failed
EOF
)"
    # The passing fixtures alone: a clean run passes, so the failures above
    # are the fixtures' own.
    run_tree -R '^(Fixture\.Passes|e2e\.pass)$'
    check "the summary of the passing fixtures" "$(grep -v '^  ' <<<"$SUMMARY")" "e2e: 1 passed, 0 failed
windows-tables: 1 passed, 0 failed
total: 2 passed, 0 failed"
    check "the summary's exit code without failures" "$SUMMARY_RC" 0
    ;;
  selection)
    # A selection that matches nothing fails; one that matches runs.
    (cd "$repo" && scripts/e2e nosuch) >"$work/out.log" 2>&1
    check "scripts/e2e with a scenario that does not exist fails" "$?" 8
    (cd "$repo" && scripts/e2e pass) >"$work/out.log" 2>&1
    check "scripts/e2e with a scenario that passes" "$?" 0
    (cd "$repo" && scripts/windows-tables -R '^Fixture\.Nosuch$') >"$work/out.log" 2>&1
    check "scripts/windows-tables with a selection of no case fails" "$?" 8
    (cd "$repo" && scripts/windows-tables -R '^Fixture\.Passes$') >"$work/out.log" 2>&1
    check "scripts/windows-tables with a case that passes" "$?" 0
    ;;
  *) echo "usage: runner_test.sh verdicts|selection SOURCE CASES" >&2; exit 2 ;;
esac
echo "# runner $part: $passes checks passed, $failures failed"
[ "$failures" -eq 0 ]
