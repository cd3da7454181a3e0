#!/usr/bin/env bash
# Start-up time of both programs on the example form: each is started RUNS
# times (10 unless set) and quits after its first painted frame; prints the
# minimum and the median time from the launch to that frame, in ms.
# Usage: scripts/bench-startup.sh [BUILD_DIR]   (QT_QPA_PLATFORM defaults to offscreen)
set -euo pipefail
build=${1:-build}
runs=${RUNS:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/examples/report.ss7" "$scratch/"
# State files go to the scratch folder; the font cache stays the user's own,
# as it is at a real start.
export XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config

measure() {
  local name=$1
  shift
  local times=()
  for _ in $(seq "$runs"); do
    local out
    out=$(GRID_REPORT_FIRST_PAINT=$(date +%s%N) "$@" 2>&1 || true)
    local ms
    ms=$(printf '%s\n' "$out" | sed -n 's/.*Первая отрисовка через \([0-9.]*\) мс.*/\1/p')
    if [ -z "$ms" ]; then
      printf '%s: no first-paint report:\n%s\n' "$name" "$out" >&2
      exit 1
    fi
    times+=("$ms")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v name="$name" '
    { t[NR] = $1 }
    END {
      median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
      printf "%-40s runs %d  min %.1f ms  median %.1f ms\n", name, NR, t[1], median
    }'
}

measure "velmora examples/report.txt" "$build/src/velmora/velmora" "$root/examples/report.txt"
measure "tarnwick examples/report.ss7" "$build/bin/tarnwick" "$scratch/report.ss7"
