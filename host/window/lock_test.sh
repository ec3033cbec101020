#!/usr/bin/env bash
# The window locked to a display of 60 Hz, simulated (VECBALLS_REFRESH_HZ, with 1 ms of
# jitter) on a virtual X server: after the first second of presents, no refresh repeats a
# frame and no frame goes unseen. A frame late because the host was busy (a loaded machine:
# handed over too late for its refresh, or skipped as well behind the others) may cost a
# refresh and its own showing; each is counted, and only those may explain a repeat or an
# unseen frame. The sound never runs dry from its first note: SDL's file driver, which takes
# its sound on a timer of its own some 5% faster than its nominal rate, writes what it played
# to a file, whose gaps (SOUND_GAPS counts them) must be the program's own count of underruns;
# each must have come after the host was away longer than the queue lasts (a loaded machine).
#   lock_test.sh VECBALLS WORKDIR SOUND_GAPS [SECONDS]
# Exit status 77 (skipped) when Xvfb or xdotool is missing, or the host was too busy.
set -u
program=$(realpath "$1")
work=$2
sound_gaps=$(realpath "$3")
seconds=${4:-60}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool

printf 'n\ny\n7\n' >answers.txt
env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" VECBALLS_STATS=1 VECBALLS_REFRESH_HZ=60,1 \
  ASAN_OPTIONS=detect_leaks=0 "$program" <answers.txt >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")

window=$(wait_for_window 20 "$vecballs") || fail "no vecballs window within 20 s"
sleep "$seconds"
kill -0 "$vecballs" 2>/dev/null || fail "the program ended before $seconds s of show"
escape_until_ended "$window" "$vecballs" || fail "the program did not end within 20 s of Esc"
wait "$vecballs"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
sed -n 's/^vecballs: //p' stderr.txt

figure() {  # the number before $1 in the stats
  sed -n "s/.*[ (]\([0-9][0-9]*\) $1.*/\1/p" stderr.txt | head -n 1
}
grep -Eq 'display (59\.9|60\.0)[0-9]* Hz \(simulated\).*locked, 1 refresh a retrace' stderr.txt ||
  fail "not locked to the simulated 60 Hz display"
presented=$(figure 'frames presented')
repeated=$(figure 'refreshes repeated')
unseen=$(figure 'frames never presented')
late=$(figure 'frames late')
underruns=$(figure 'underruns')
away=$(figure 'after the host was away')
[[ -n $presented && -n $repeated && -n $unseen && -n $late && -n $underruns && -n $away ]] ||
  fail "the stats lack a figure"
# A host too busy to keep the show's own pace (more than one present in twenty late) cannot
# show what the pacing does: say so and skip, rather than judge the machine.
if [ $((late * 20)) -gt "$presented" ]; then
  echo "SKIP: the host was too busy ($late of $presented presents late) to judge the pacing"
  exit 77
fi
# Every frame of the show is presented or counted as never presented.
[ $((presented + unseen)) -ge $(((seconds - 2) * 59)) ] ||
  fail "only $presented frames presented and $unseen never presented"
[ $((repeated + unseen)) -le $((2 * late)) ] ||
  fail "$repeated repeated and $unseen unseen frames, more than $late late presents explain"
"$sound_gaps" sound.raw >gaps.txt || fail "the device's sound could not be read"
gaps=$(sed -n 's/^\([0-9]*\) gaps$/\1/p' gaps.txt)
[ "$gaps" = "$underruns" ] ||
  fail "the device played $gaps gaps of silence, the program counted $underruns underruns: $(tail -n +2 gaps.txt | head -5)"
[ "$underruns" -eq "$away" ] ||
  fail "$underruns underruns, $((underruns - away)) of them with the host there to feed the queue"
echo "PASS ($presented presented, $repeated repeated, $unseen unseen, $late late, $underruns underruns, all with the host away)"
