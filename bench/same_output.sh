#!/usr/bin/env bash
# Fingerprints every output of fixed-seed runs: each shown frame (its pixels, decoded from the
# PNG files by ffmpeg), the card's sound (WAV)
# and the console text of several headless shows, and modplay's WAV for the shipped module
# and, when present, the shared module corpus. Two builds that should behave the same give the
# same manifest:
#   bench/same_output.sh OLD_BIN > old.txt; bench/same_output.sh NEW_BIN > new.txt
#   diff old.txt new.txt && echo identical
# Usage: bench/same_output.sh [BIN_DIR] [MODS_DIR]
#   BIN_DIR   folder with vecballs-headless and modplay (default: build/release/bin)
#   MODS_DIR  extra modules for modplay (default: ../shared/mods if it exists)
# Environment: SHOW_SECONDS (default 40) is the virtual second at which Esc is pressed;
# MACHINE, when set, is passed as --machine to both programs; SHOWS=no leaves out the shows.
# Every case has its lines; an output a case did not write is "none", and the cases without
# output are listed on standard error at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(cd "${1:-$here/build/release/bin}" && pwd)"
mods="${2:-$here/../shared/mods}"
esc="${SHOW_SECONDS:-40}"
machine=()
[[ -n "${MACHINE:-}" ]] && machine=(--machine "$MACHINE")
work="$(mktemp -d "${TMPDIR:-/tmp}/same-output.XXXXXX")"
trap 'rm -rf "$work"' EXIT
without=()

# The digest of a file, or "none" if it is absent.
digest() {
  local file="$1"
  if [[ -f "$file" ]]; then
    sha256sum <"$file" | cut -c1-64
  else
    echo none
  fi
}
# missing CASE FILE...: the case is one without output if any of the files is absent.
missing() {
  local case_name="$1" file
  shift
  for file in "$@"; do
    if [[ ! -f "$file" ]]; then
      without+=("$case_name")
      return
    fi
  done
}

# The frames' decoded pixels, one after another as 8-bit RGB: the same pictures give the same
# bytes however the PNG files were compressed.
pixels() {
  [[ -e "$1/000001.png" ]] || return 0
  ffmpeg -loglevel error -nostdin -f image2 -start_number 1 -i "$1/%06d.png" \
    -f rawvideo -pix_fmt rgb24 -
}

# show NAME BLASTER ANSWERS [PROGRAM-ARGS...]
show() {
  local name="$1" blaster="$2" answers="$3"
  shift 3
  local dir="$work/$name"
  mkdir -p "$dir/shots"
  set +e
  "$bin/vecballs-headless" "${machine[@]}" --blaster "$blaster" --answers "$answers" --seed 7 \
    --key 12:space --key 20:space --key "$esc:esc" --shots "$dir/shots" --wav "$dir/sound.wav" \
    --program-path "$bin/vecballs.EXE" -- "$@" >"$dir/console.txt" 2>"$dir/stderr.txt"
  echo "$name status $?"
  set -e
  echo "$name frames $(find "$dir/shots" -name '*.png' | wc -l)"
  echo "$name frames-pixels-sha256 $(pixels "$dir/shots" | sha256sum | cut -c1-64)"
  echo "$name wav $(digest "$dir/sound.wav")"
  echo "$name console $(digest "$dir/console.txt")"
  echo "$name stderr $(digest "$dir/stderr.txt")"
  missing "$name" "$dir/sound.wav" "$dir/console.txt"
}

if [[ "${SHOWS:-yes}" != no ]]; then
  show stereo "A220 I7 D1 T4" 'n\ny\n7' bps
  show mono "A220 I5 D1 T3" 'n\ny\n5' bps
  show fast-stereo "A220 I7 D1 T4" 'y\ny\n7' bps
  show silent none 'y' bps
  show wrong-irq "A220 I7 D1 T4" 'n\ny\n5'
fi

# modplay NAME FILE BLASTER
modplay() {
  local out="$work/$1.wav"
  set +e
  "$bin/modplay" "${machine[@]}" "$2" --blaster "$3" --seconds 120 --out "$out" >/dev/null 2>&1
  echo "modplay $1 status $?"
  set -e
  echo "modplay $1 wav $(digest "$out")"
  missing "modplay $1" "$out"
}
modplay shipped-mono "$bin/vecballs.MOD" "A220 I5 D1 T3"
modplay shipped-stereo "$bin/vecballs.MOD" "A220 I7 D1 T4"
if [[ -d "$mods" ]]; then
  for f in "$mods"/*.mod; do
    b="$(basename "$f" .mod)"
    modplay "$b-mono" "$f" "A220 I5 D1 T3"
    modplay "$b-stereo" "$f" "A220 I7 D1 T4"
  done
fi

if [[ ${#without[@]} -ne 0 ]]; then
  echo "same_output: ${#without[@]} cases without output:" >&2
  printf '  %s\n' "${without[@]}" >&2
fi
