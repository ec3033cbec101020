#!/usr/bin/env bash
# Every level of wide loops the processor has gives the same show and the same music: the
# fingerprints of every shown frame and of the sound of a fixed-seed show (with the script
# picture shown and Esc), and modplay's WAV of the shipped module, mono and stereo, at each
# level against the plain loops. A level the processor lacks must be refused (status 2,
# naming the levels it has) and is skipped.
# Usage: tests/simd_levels.sh BIN_DIR
set -euo pipefail
bin="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/simd-levels.XXXXXX")"
trap 'rm -rf "$work"' EXIT

outputs() {
  local level="$1" dir="$work/$1"
  mkdir -p "$dir"
  set +e
  VECBALLS_SIMD="$level" "$bin/vecballs-headless" --answers 'n\ny\n7' --seed 5 --key 6:space \
    --key 14:esc --hash -- bps >"$dir/show.txt" 2>"$dir/show.err"
  local status=$?
  set -e
  if [[ $status -eq 2 ]] && grep -q "lacks it; it has .*plain" "$dir/show.err"; then
    echo "$level: not on this processor, skipped"
    return 1
  fi
  [[ $status -eq 0 ]] || { echo "$level: the show ended with status $status"; cat "$dir/show.err"; exit 1; }
  for card in "A220 I5 D1 T3" "A220 I7 D1 T4"; do
    VECBALLS_SIMD="$level" "$bin/modplay" "$bin/vecballs.MOD" --blaster "$card" --seconds 30 \
      --out - >>"$dir/music.raw" 2>/dev/null
  done
}

outputs plain
frames=$(grep -c . "$work/plain/show.txt")
[[ $frames -gt 500 ]] || { echo "plain: only $frames lines of fingerprints"; exit 1; }
for level in sse4 avx2 avx512; do
  outputs "$level" || continue
  cmp "$work/plain/show.txt" "$work/$level/show.txt" || { echo "$level: the show differs"; exit 1; }
  cmp "$work/plain/music.raw" "$work/$level/music.raw" || { echo "$level: the music differs"; exit 1; }
  echo "$level: the same show and music as the plain loops"
done
