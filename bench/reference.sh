#!/usr/bin/env bash
# The player against a reference module player: modplay (the whole modelled PC: timer, DMA,
# the card, and the player driven as the frame loop drives it) renders a module at 8000 Hz
# mono on a Sound Blaster 2.0 to a WAV file, and openmpt123 renders the same module for the
# same time at the same rate and channel count (looping the song as modplay does). Whole
# runs, taken in turn (ours, theirs, ours, ...) so that a drift of the machine's speed hits
# both; prints the median processor times (user and system, the figure to compare on a
# loaded machine) and wall times, and their ratios. The mixer alone is BM_MixMono of
# vecballs_bench.
# Usage: bench/reference.sh [BIN_DIR] [MODULE]
# Environment: SECONDS_OF_MUSIC (default 3600), RUNS (default 7).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/release/bin}"
module="${2:-$here/../shared/mods/circuslinux-klovninarki.mod}"
# Without the shared module corpus (a plain clone), the module the build ships.
if [[ -z "${2:-}" && ! -f "$module" ]]; then
  module="$bin/vecballs.MOD"
  echo "no shared module corpus: measuring with the shipped $module" >&2
fi
seconds="${SECONDS_OF_MUSIC:-3600}"
runs="${RUNS:-7}"
[[ -x "$bin/modplay" ]] || { echo "no $bin/modplay; build first or pass the bin folder" >&2; exit 1; }
[[ -f "$module" ]] || { echo "no module $module" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "openmpt123 is not installed (apt-get install openmpt123)" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

ours=(
  "$bin/modplay" "$module" --out "$out/modplay.wav" --seconds "$seconds" --blaster "A220 I7 D1 T3"
)
theirs=(
  openmpt123 --batch -q -o "$out/openmpt.wav" --samplerate 8000 --channels 1 --no-float
  --filter 1 --ramping 0 --dither 0 --end-time "$seconds" --repeat -1 --force "$module"
)

# "processor wall" seconds of one run.
measure() {
  local TIMEFORMAT='%3U %3S %3R' times
  times=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "failed: $*" >&2; exit 1; }
  echo "$times" | awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }'
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

measure "${ours[@]}" >/dev/null  # warm the page cache and the file system
measure "${theirs[@]}" >/dev/null
a=() b=()
for ((i = 0; i < runs; ++i)); do
  a+=("$(measure "${ours[@]}")")
  b+=("$(measure "${theirs[@]}")")
done
median_of() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }' | median; }
ours_cpu=$(median_of 1 "${a[@]}") ours_wall=$(median_of 2 "${a[@]}")
theirs_cpu=$(median_of 1 "${b[@]}") theirs_wall=$(median_of 2 "${b[@]}")
samples=$((seconds * 8000))
printf 'module %s, %s s at 8000 Hz mono (%d samples), median of %d runs each, VECBALLS_SIMD=%s\n' \
  "$(basename "$module")" "$seconds" "$samples" "$runs" "${VECBALLS_SIMD:-best}"
printf 'modplay (whole modelled PC): %7.3f processor s, %7.3f wall s\n' "$ours_cpu" "$ours_wall"
printf 'openmpt123:                  %7.3f processor s, %7.3f wall s\n' "$theirs_cpu" "$theirs_wall"
printf 'modplay is %.2f times as fast as openmpt123 in processor time, %.2f in wall time\n' \
  "$(echo "$theirs_cpu / $ours_cpu" | bc -l)" "$(echo "$theirs_wall / $ours_wall" | bc -l)"
