#!/bin/sh
# The start-up measurement of a program: started with GRID_REPORT_FIRST_PAINT,
# it must quit by itself after its first painted frame with the expected exit
# code and say how long that took.
# Usage: first_paint.sh EXPECTED_EXIT_CODE PROGRAM ARGUMENTS...
expected=$1
shift
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
# The programs' state files (recovery data) go to the scratch folder, so that
# nothing left by a user or another test is offered before the first frame.
out=$(XDG_DATA_HOME="$scratch" XDG_CONFIG_HOME="$scratch" GRID_REPORT_FIRST_PAINT=1 "$@" 2>&1)
rc=$?
printf '%s\n' "$out"
if [ "$rc" -ne "$expected" ]; then
  echo "exit code $rc, expected $expected"
  exit 1
fi
printf '%s\n' "$out" | grep -q 'Первая отрисовка через [0-9][0-9.]* мс' || {
  echo "no first-paint report"
  exit 1
}
