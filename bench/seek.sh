#!/usr/bin/env bash
# How long a seek takes: a seek runs the show again from power-on on the virtual clock to its
# moment, composing and hashing no frame on the way. Records two runs of the show (Space every
# 7.3 s): to virtual second 120 (the first two minutes, whose worst case the seek's goal is)
# and ten minutes of it (Esc at 600 s). Then, at each SIMD level the processor has, the best of
# RUNS (default 5) of a seek at the first frame to the end of each recording
# (vecballs-headless --replay FILE --seek 0:END). A BIN_DIR whose vecballs-headless has no
# --seek (an earlier release) runs the same two stretches with no outputs instead, which is
# the work a seek does. PROVE=1 adds the replay of the 10-minute recording that proves every
# frame against it (each frame composed and hashed), for comparison.
# Usage: bench/seek.sh [BIN_DIR]   (default: build/release/bin beside this script's folder)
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
# report LEVEL WHAT VIRTUAL_SECONDS WALL_SECONDS
report() {
  printf '%-7s %-38s %8.2f ms  %7.0f times real time\n' "$1" "$2" "$(echo "$4 * 1000" | bc -l)" \
    "$(echo "$3 / $4" | bc -l)"
}

seek=no
"$headless" --help | grep -q -- '--seek' && seek=yes
if [[ $seek == yes ]]; then
  "$headless" "${show[@]}" "${keys[@]}" --limit 120 --record "$work/two.vbr" >/dev/null 2>&1 ||
    [[ $? == 124 ]]
  "$headless" "${show[@]}" "${keys[@]}" --limit 700 --record "$work/ten.vbr" >/dev/null
  end=$(awk '$1 == "end" { printf "%.3f", $2 / 1e9 }' "$work/ten.vbr")
  echo "recordings: 120 and $end virtual seconds, $(wc -c <"$work/ten.vbr") bytes the longer"
else
  end=603
  echo "no --seek: the stretches run with no outputs"
fi
# The levels this processor has, from the refusal of one it has not.
levels=$(VECBALLS_SIMD=none "$headless" --answers n 2>&1 |
  sed -n 's/.*this processor has \(.*\)$/\1/p' | tr -d ',' || true)
for level in $levels; do
  if [[ $seek == yes ]]; then
    report "$level" "seek to virtual second 120" 120 \
      "$(best "$level" 124 "$headless" --replay "$work/two.vbr" --seek 0:120)"
    report "$level" "seek to the end of 10 minutes" "$end" \
      "$(best "$level" 0 "$headless" --replay "$work/ten.vbr" --seek "0:$end")"
  else
    report "$level" "to virtual second 120, no outputs" 120 \
      "$(best "$level" 124 "$headless" "${show[@]}" "${keys[@]}" --limit 120)"
    report "$level" "to the end of 10 minutes, no outputs" "$end" \
      "$(best "$level" 0 "$headless" "${show[@]}" "${keys[@]}")"
  fi
  if [[ $seek == yes && "${PROVE:-0}" == 1 ]]; then
    printf '%-7s replay of %s s, every frame proved: %.3f s\n' "$level" "$end" \
      "$(runs=$(((runs + 1) / 2)) best "$level" 0 "$headless" --replay "$work/ten.vbr")"
  fi
done
