#!/usr/bin/env bash
# The player against a reference module player: modplay (the whole modelled PC: timer, DMA,
# the card, and the player driven as the frame loop drives it) renders a module at 8000 Hz
# mono on a Sound Blaster 2.0 to a WAV file, and openmpt123 renders the same module at the
# same rate and channel count. Prints both wall times and their ratio; the mixer alone is
# BM_MixMono of vecballs_bench.
# Usage: bench/reference.sh [BIN_DIR] [MODULE]   (SECONDS=60 by default)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$here/build/bin}"
module="${2:-$here/../shared/mods/circuslinux-klovninarki.mod}"
# Without the shared module corpus (a plain clone), the module the build ships.
if [[ -z "${2:-}" && ! -f "$module" ]]; then
  module="$bin/vecballs.MOD"
  echo "no shared module corpus: measuring with the shipped $module" >&2
fi
seconds="${SECONDS_OF_MUSIC:-60}"
runs="${RUNS:-5}"
[[ -x "$bin/modplay" ]] || { echo "no $bin/modplay; build first or pass the bin folder" >&2; exit 1; }
[[ -f "$module" ]] || { echo "no module $module" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "openmpt123 is not installed (apt-get install openmpt123)" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

best_wall() {
  local best=""
  for ((i = 0; i < runs; ++i)); do
    local t0 t1 wall
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    wall=$(echo "$t1 - $t0" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$wall < $best" | bc -l))); then best=$wall; fi
  done
  echo "$best"
}

ours=$(best_wall "$bin/modplay" "$module" --out "$out/modplay.wav" --seconds "$seconds" \
  --blaster "A220 I7 D1 T3")
theirs=$(best_wall openmpt123 --batch -q -o "$out/openmpt.wav" --samplerate 8000 --channels 1 \
  --no-float --filter 1 --ramping 0 --stereo 0 --dither 0 --end-time "$seconds" \
  --ctl render.resampler.emulate_amiga=0 --ctl play.at_end=stop --force "$module")
samples=$((seconds * 8000))
printf 'module %s, %s s at 8000 Hz mono (%d samples)\n' "$(basename "$module")" "$seconds" "$samples"
printf 'modplay (whole modelled PC): %7.3f wall s, %6.2f M samples per wall s\n' "$ours" \
  "$(echo "$samples / $ours / 1000000" | bc -l)"
printf 'openmpt123:                  %7.3f wall s, %6.2f M samples per wall s\n' "$theirs" \
  "$(echo "$samples / $theirs / 1000000" | bc -l)"
printf 'modplay is %.2f times as fast as openmpt123\n' "$(echo "$theirs / $ours" | bc -l)"
