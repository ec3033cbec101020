#!/usr/bin/env bash
# How long a seek to the end of a 10-minute recording takes: vecballs-headless --replay
# --seek runs the recording again from power-on on the virtual clock to the moment, composing
# and hashing no frame on the way. Records the show with keys every 7 s and Esc at 600 s, then
# times, the best of RUNS (default 3) at each SIMD level the processor has, a replay that at
# its first frame seeks to the recording's end, and, with PROVE=1, the replay that proves
# every frame against the recording instead (each frame composed and hashed).
# Usage: bench/seek.sh [BIN_DIR]   (default: build/release/bin beside this script's folder)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/release/bin}"
headless="$bin/vecballs-headless"
[[ -x "$headless" ]] || { echo "no $headless; build first or pass the bin folder" >&2; exit 1; }
runs="${RUNS:-3}"
work="$(mktemp -d "${TMPDIR:-/tmp}/vecballs-seek.XXXXXX")"
trap 'rm -rf "$work"' EXIT

keys=()
for ((t = 10; t < 600; t += 7)); do keys+=(--key "$t.3:space"); done
"$headless" --answers 'n,y,7' --seed 1 "${keys[@]}" --key 600:esc --limit 700 \
  --record "$work/ten.vbr" >/dev/null
end=$(awk '$1 == "end" { printf "%.1f", $2 / 1e9 }' "$work/ten.vbr")
echo "recording: $end virtual seconds, $(wc -c <"$work/ten.vbr") bytes"
# The levels this processor has, from the refusal of one it has not.
levels=$(VECBALLS_SIMD=none "$headless" --answers n 2>&1 |
  sed -n 's/.*this processor has \(.*\)$/\1/p' | tr -d ',' || true)
# best_of COMMAND...: the least wall time of RUNS runs, in seconds.
best_of() {
  local best="" t0 t1 wall
  for ((i = 0; i < runs; ++i)); do
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    wall=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$wall < $best" | bc -l))); then best=$wall; fi
  done
  echo "$best"
}
for level in $levels; do
  seek=$(VECBALLS_SIMD=$level best_of "$headless" --replay "$work/ten.vbr" --seek "0:$end")
  line=$(printf '%-7s seek to %s s: %.3f s' "$level" "$end" "$seek")
  if [[ "${PROVE:-0}" == 1 ]]; then
    prove=$(VECBALLS_SIMD=$level best_of "$headless" --replay "$work/ten.vbr")
    line+=$(printf '; the replay proving every frame: %.3f s' "$prove")
  fi
  echo "$line"
done
