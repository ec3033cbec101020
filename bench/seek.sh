#!/usr/bin/env bash
# How long a seek takes: a seek runs the show on the virtual clock from power-on to its
# moment with no outputs. At each SIMD level the processor has, the best of RUNS (default 5)
# of: reaching virtual second 120 (the first two minutes, whose worst case the seek's goal
# is) and the end of a 10-minute run (Space every 7.3 s, Esc at 600 s), each as
# vecballs-headless runs it with no outputs; then the replay of that 10-minute run's
# recording, which also proves every frame against the recording's fingerprints.
# Usage: bench/seek.sh [BIN_DIR]   (default: build/release/bin beside this script's folder)
# A BIN_DIR whose vecballs-headless has no --replay (an earlier release) gets the first two.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/release/bin}"
headless="$bin/vecballs-headless"
[[ -x "$headless" ]] || { echo "no $headless; build first or pass the bin folder" >&2; exit 1; }
runs="${RUNS:-5}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vecballs-seek.XXXXXX")"
trap 'rm -rf "$work"' EXIT

show=(--answers 'n,y,7' --seed 1)
keys=()
for ((t = 10; t < 600; t += 7)); do keys+=(--key "$t.3:space"); done
keys+=(--key 600:esc)

# best LEVEL STATUS COMMAND...: the best wall time of $runs runs, which must end with STATUS.
best() {
  local level="$1" status="$2" best="" t0 t1 rc wall
  shift 2
  for ((i = 0; i < runs; ++i)); do
    t0=$(date +%s.%N)
    set +e
    VECBALLS_SIMD=$level "$@" >/dev/null 2>&1
    rc=$?
    set -e
    t1=$(date +%s.%N)
    [[ $rc == "$status" ]] || { echo "$*: exit status $rc, not $status" >&2; exit 1; }
    wall=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$wall < $best" | bc -l))); then best=$wall; fi
  done
  echo "$best"
}
report() {
  printf '%-7s %-38s %8.2f ms  %7.0f times real time\n' "$1" "$2" "$(echo "$4 * 1000" | bc -l)" \
    "$(echo "$3 / $4" | bc -l)"
}

replay=no
if "$headless" --help | grep -q -- '--replay'; then
  replay=yes
  "$headless" "${show[@]}" "${keys[@]}" --limit 700 --record "$work/ten.vbr" >/dev/null
  end=$(awk '$1 == "end" { printf "%.1f", $2 / 1e9 }' "$work/ten.vbr")
  echo "recording: $end virtual seconds, $(wc -c <"$work/ten.vbr") bytes"
fi
# The levels this processor has, from the refusal of one it has not.
levels=$(VECBALLS_SIMD=none "$headless" --answers n 2>&1 |
  sed -n 's/.*this processor has \(.*\)$/\1/p' | tr -d ',' || true)
for level in $levels; do
  report "$level" "to virtual second 120, no outputs" 120 \
    "$(best "$level" 124 "$headless" "${show[@]}" "${keys[@]}" --limit 120)"
  # The show's end: the fade after Esc at 600 s.
  report "$level" "to the end of 10 minutes, no outputs" 603 \
    "$(best "$level" 0 "$headless" "${show[@]}" "${keys[@]}")"
  if [[ $replay == yes ]]; then
    printf '%-7s replay of %s s, every frame proved: %.3f s\n' "$level" "$end" \
      "$(runs=$(((runs + 1) / 2)) best "$level" 0 "$headless" --replay "$work/ten.vbr")"
  fi
done
