#!/usr/bin/env bash
# Seeks change nothing the program computes: the X-ray view at T after a seek back from
# T+10 s, after a seek forward and after several seeks is the straight run's picture at T;
# the frames shown from there are the straight run's, and the program's text is shown once.
# A replay that seeks goes on proving itself: its recording is the one it replayed, and a
# recording changed after the seek's moment is still said to differ.
#   seek_test.sh VECBALLS-HEADLESS WORKDIR
set -u
program=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../script_helpers.sh
source "$here/../script_helpers.sh"

enter_fresh_work

run=(--answers 'n,y,7' --seed 4 --key 11:space --key 12.3:space --key 31:esc --limit 60)
t=20
"$program" "${run[@]}" --xray "$t:straight.png" --record straight.vbr --hash >straight.txt ||
  fail "the straight run: exit status $?"
# Program text, and the frames from the first at or after T.
text() { grep -v '^frame \|^sound ' "$1"; }
from_t() { awk -v t="$t" '$1 == "frame" && $3 >= t * 1e9' "$1"; }
text straight.txt >straight.text
from_t straight.txt >straight.frames

# name  seeks
cases=(
  "back 30:$t"
  "forward 5:$t"
  "several 9:25.5,26:3,4:28,29:$t"
)
for entry in "${cases[@]}"; do
  read -r name seeks <<<"$entry"
  "$program" "${run[@]}" --seek "$seeks" --xray "$t:$name.png" --hash >"$name.txt" ||
    fail "$name ($seeks): exit status $?"
  cmp -s straight.png "$name.png" || fail "$name ($seeks): the X-ray view at $t s differs"
  text "$name.txt" | cmp -s straight.text - || fail "$name ($seeks): the program's text differs"
  # After the last seek the frames from T on are the straight run's.
  awk '$1 == "frame" { if ($3 < last) n = NR; last = $3 } END { print n ? n : 1 }' "$name.txt" >at.txt
  tail -n "+$(cat at.txt)" "$name.txt" | from_t /dev/stdin | cmp -s straight.frames - ||
    fail "$name ($seeks): the frames after the seek are not the straight run's"

  "$program" --replay straight.vbr --seek "$seeks" --record "$name.vbr" >/dev/null ||
    fail "the replay with $seeks: exit status $?"
  cmp -s straight.vbr "$name.vbr" ||
    fail "the replay with $seeks recorded another run: $(diff straight.vbr "$name.vbr" | head -3)"
done

# A check after the moment sought is still compared.
sed 's/^check 25000000000 /&1/' straight.vbr >changed.vbr
cmp -s straight.vbr changed.vbr && fail "no check at 25 s to change"
"$program" --replay changed.vbr --seek "5:$t" >/dev/null 2>changed.txt
status=$?
[ "$status" -eq 3 ] || fail "a recording changed after the seek: exit status $status, not 3"
grep -q 'differs from the recording between virtual seconds 24 and 25' changed.txt ||
  fail "a recording changed after the seek: $(cat changed.txt)"
echo "PASS: ${#cases[@]} ways to $t s show its picture and frames; replays that seek prove themselves"
