#!/usr/bin/env bash
# The player against a reference module player: modplay (the whole modelled PC: timer, DMA,
# the card, and the player driven as the frame loop drives it) renders a module at 8000 Hz
# mono on a Sound Blaster 2.0 to a WAV file, and openmpt123 renders the same module for the
# same time at the same rate and channel count (looping the song as modplay does). Whole
# runs, taken in turn (ours, theirs, ours, ...) so that a drift of the machine's speed hits
# both; prints the median wall times and their ratio. The mixer alone is BM_MixMono of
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

wall() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

wall "${ours[@]}" >/dev/null  # warm the page cache and the file system
wall "${theirs[@]}" >/dev/null
a=() b=()
for ((i = 0; i < runs; ++i)); do
  a+=("$(wall "${ours[@]}")")
  b+=("$(wall "${theirs[@]}")")
done
ours_median=$(printf '%s\n' "${a[@]}" | median)
theirs_median=$(printf '%s\n' "${b[@]}" | median)
samples=$((seconds * 8000))
printf 'module %s, %s s at 8000 Hz mono (%d samples), median of %d runs each\n' \
  "$(basename "$module")" "$seconds" "$samples" "$runs"
printf 'modplay (whole modelled PC): %7.3f wall s, %7.1f M samples per wall s\n' "$ours_median" \
  "$(echo "$samples / $ours_median / 1000000" | bc -l)"
printf 'openmpt123:                  %7.3f wall s, %7.1f M samples per wall s\n' "$theirs_median" \
  "$(echo "$samples / $theirs_median / 1000000" | bc -l)"
printf 'modplay is %.2f times as fast as openmpt123\n' "$(echo "$theirs_median / $ours_median" | bc -l)"
