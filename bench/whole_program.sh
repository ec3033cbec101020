#!/usr/bin/env bash
# Virtual seconds of show per wall second for vecballs-headless: without capture, with every
# frame scanned out but only one written (a single --shot makes the VGA compose each frame),
# and with every frame written as PNG to a RAM folder.
# Usage: bench/whole_program.sh [BIN_DIR]   (default: build/release/bin beside this script's folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/release/bin}"
headless="$bin/vecballs-headless"
[[ -x "$headless" ]] || { echo "no $headless; build first or pass the bin folder" >&2; exit 1; }
runs="${RUNS:-3}"
ram="${RAM_DIR:-/dev/shm}"
out="$(mktemp -d "$ram/vecballs-bench.XXXXXX")"
trap 'rm -rf "$out"' EXIT

# Runs the show for exactly $1 virtual seconds (the limit stops it, status 124) and prints
# the best wall time of $runs runs.
best_wall() {
  local seconds="$1"
  shift
  local best=""
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$out/shots"
    local t0 t1
    t0=$(date +%s.%N)
    set +e
    "$headless" --answers 'n\ny\n7' --seed 1 --limit "$seconds" --key 100000:esc "$@" -- bps \
      >/dev/null 2>&1
    local rc=$?
    set -e
    t1=$(date +%s.%N)
    [[ $rc == 124 ]] || { echo "unexpected exit status $rc" >&2; exit 1; }
    local wall
    wall=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$wall < $best" | bc -l))); then best=$wall; fi
  done
  echo "$best"
}

report() {
  local label="$1" seconds="$2" wall="$3"
  printf '%-40s %6s virtual s in %7.3f wall s: %8.1f virtual s per wall s\n' \
    "$label" "$seconds" "$wall" "$(echo "$seconds / $wall" | bc -l)"
}

long="${LONG_SECONDS:-300}"
short="${SHORT_SECONDS:-30}"
report "no capture" "$long" "$(best_wall "$long")"
report "every frame scanned out, one PNG" "$long" \
  "$(best_wall "$long" --shot "$((long - 1)):$out/last.png")"
report "every frame as PNG in $ram" "$short" "$(best_wall "$short" --shots "$out/shots")"
