#!/usr/bin/env bash
# soak_run.sh HEADLESS SECONDS [SEED] [BLASTER]
# A long show with music and random key presses (Space often, other keys now and then, Esc
# only at the end), watched from outside: it must end cleanly with the closing text, the
# sound must run to the end, and the resident memory must not grow after the first minute.
set -euo pipefail

headless=$1
seconds=$2
seed=${3:-1}
blaster=${4:-A220 I7 D1 T4}
work=$(mktemp -d "${TMPDIR:-/tmp}/vecballs-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Keys: one every 0.5 to 6 seconds from second 15 on; Esc a second after the last.
RANDOM=$seed
others=(enter a z 1 0 1c 2a 3b 44 48 50 4b 4d 0e 0f 1d 38)
keys=()
t=15
while [ "$t" -lt $((seconds - 10)) ]; do
  if [ $((RANDOM % 4)) -ne 0 ]; then
    keys+=(--key "$t.$((RANDOM % 10)):space")
  else
    keys+=(--key "$t.$((RANDOM % 10)):${others[RANDOM % ${#others[@]}]}")
  fi
  t=$((t + 1 + RANDOM % 6))
done
keys+=(--key "$((seconds - 8)):esc")

"$headless" --answers 'y\ny\n7' --blaster "$blaster" --seed "$seed" --wav "$work/show.wav" \
  --limit $((seconds + 60)) "${keys[@]}" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

# Resident memory (kB) ten times a second. The run goes at an even pace, so the sample at the
# end of the first virtual minute is the baseline; no later sample may rise much above it.
samples=()
hwm=0
while kill -0 "$pid" 2>/dev/null; do
  # The program may end between the test and the read: an empty read is no failure.
  rss="" high=""
  read -r rss high < <(awk '/^VmRSS:/ {r = $2} /^VmHWM:/ {h = $2} END {print r, h}' \
    "/proc/$pid/status" 2>/dev/null || true) || true
  [ -n "${rss:-}" ] && samples+=("$rss")
  [ -n "${high:-}" ] && hwm=$high
  sleep 0.1
done
status=0
wait "$pid" || status=$?

fail() {
  echo "soak: $*" >&2
  echo "--- stderr" >&2
  tail -n 20 "$work/err.txt" >&2
  exit 1
}

[ "$status" -eq 0 ] || fail "exit status $status"
grep -q -- "-------------------------------------------------------------------------------" \
  "$work/out.txt" || fail "no closing text"
[ -f "$work/show.wav" ] || fail "no sound file"
[ ! -e "$work/show.wav.part" ] || fail "sound file left half-written"

# 8-bit bytes at the card's rate (time constant 131 in mono: 8000 a second; 193 in stereo:
# 1000000 / 63 a second): nearly every second of the show was heard.
bytes=$(stat -c %s "$work/show.wav")
rate=15873
case "${blaster##*T}" in 1 | 3 | 6) rate=8000 ;; esac
want=$(((seconds - 30) * rate))
[ "$bytes" -ge "$want" ] || fail "only $bytes bytes of sound, want at least $want"

n=${#samples[@]}
[ "$n" -ge 10 ] || {
  echo "soak: run too short to judge memory ($n samples); ended cleanly" >&2
  exit 0
}
base_index=$((n * 60 / seconds + 1))
base=${samples[$base_index]}
peak=0
for ((i = base_index; i < n; i++)); do
  [ "${samples[$i]}" -gt "$peak" ] && peak=${samples[$i]}
done
first_peak=0
for ((i = 0; i < n; i++)); do
  [ "${samples[$i]}" -gt "$first_peak" ] && first_peak=${samples[$i]}
done
echo "soak: $seconds virtual seconds, ${#keys[@]} key arguments, $n memory samples;" \
  "RSS after the first minute ${base} kB, highest sample ${first_peak} kB, highest later ${peak} kB," \
  "peak RSS (VmHWM) ${hwm} kB; $bytes bytes of sound"
# A growth of more than 2 MB after the start would be a leak: the show allocates nothing per frame.
[ "$peak" -le $((base + 2048)) ] || fail "resident memory grew from $base kB to $peak kB"
