#!/usr/bin/env bash
# A recording replays exactly: a fixed-seed run with keys at irregular moments, recorded,
# gives the same fingerprints when replayed (every frame and the whole sound), and so does
# the replay of the replay's own recording and a run ended by its time limit; a recording
# changed in one value is said to differ, with status 3; one made with another music file is
# refused, with status 2.
#   replay_test.sh VECBALLS-HEADLESS WORKDIR
set -u
program=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../script_helpers.sh
source "$here/../script_helpers.sh"

enter_fresh_work

"$program" --answers 'n,y,7' --seed 9 --key 8.123:space --key 9.5004:space --key 13.77:esc \
  --limit 60 --record live.vbr --hash -- bps >live.txt 2>stderr.txt ||
  fail "the recorded run: exit status $?"
"$program" --replay live.vbr --record again.vbr --hash >stdout.txt 2>>stderr.txt ||
  fail "the replay: exit status $?"
cmp -s live.txt stdout.txt || fail "the replay differs: $(diff live.txt stdout.txt | head -5)"
cmp -s live.vbr again.vbr || fail "the replay's recording differs: $(diff live.vbr again.vbr | head -5)"
frames=$(grep -c '^frame ' live.txt)

# A run ended by its time limit (an event, between two polls) replays to the same end.
"$program" --answers 'n,y,7' --seed 9 --limit 12.5 --record limit.vbr >/dev/null 2>&1
[ $? -eq 124 ] || fail "the run to its limit: exit status not 124"
"$program" --replay limit.vbr --record limit-again.vbr >/dev/null 2>limit.txt
status=$?
[ "$status" -eq 124 ] || fail "the replay of a run to its limit: exit status $status: $(cat limit.txt)"
cmp -s limit.vbr limit-again.vbr ||
  fail "the replay of a run to its limit: $(diff limit.vbr limit-again.vbr | head -5)"

sed 's/^seed 9$/seed 10/' live.vbr >changed.vbr
"$program" --replay changed.vbr >/dev/null 2>changed.txt
status=$?
[ "$status" -eq 3 ] || fail "a changed recording: exit status $status, not 3"
grep -q '^vecballs-headless: changed.vbr: the run first differs from the recording between virtual seconds [0-9.]* and [0-9.]*, by frame [0-9]*' changed.txt ||
  fail "a changed recording: $(cat changed.txt)"

mkdir other
cp "$(dirname "$program")/vecballs.MOD" other/vecballs.MOD
printf 'x' >>other/vecballs.MOD
"$program" --replay live.vbr --program-path other/vecballs.EXE >/dev/null 2>music.txt
status=$?
[ "$status" -eq 2 ] || fail "another music file: exit status $status, not 2"
grep -q 'the recording was made with the music file vecballs.MOD of [0-9]* bytes, and other/vecballs.MOD is another' music.txt ||
  fail "another music file: $(cat music.txt)"
echo "PASS: $frames frames and the sound replayed, and a run to its limit; a changed recording and another music file told"
