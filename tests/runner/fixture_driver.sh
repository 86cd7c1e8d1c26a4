#!/bin/sh
# Stands in for the e2e driver (tw_e2e.exe) in the runner's own test: the
# scenario named last ends the way a driver can.
for scenario; do :; done
case $scenario in
  pass) echo "ok - a"; echo "ok - b"; echo "# driver: 2 passed, 0 failed" ;;
  fail) echo "ok - a"; echo "FAIL - b: check failed"; echo "# driver: 1 passed, 1 failed"; exit 1 ;;
  crash) echo "ok - a"; kill -SEGV $$ ;;
  early) echo "ok - a"; echo "ok - b"; exit 0 ;;
  nochecks) echo "# driver: 0 passed, 0 failed" ;;
  miscount) echo "ok - a"; echo "# driver: 2 passed, 0 failed" ;;
  *) echo "no such scenario: $scenario"; exit 2 ;;
esac
