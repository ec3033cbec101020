#!/usr/bin/env bash
# A window run, replayed on the virtual clock, is the same run: the answers typed on the
# window's text screen, then Space twice and Esc at irregular moments, all by xdotool; the
# recording (--record) replayed by vecballs-headless --replay --hash gives every frame's
# fingerprint as the window's frame log has it, and the replay's own check of the whole
# fingerprint (frames and sound) against the recording passes. F9 writes the recording so
# far, which replays too. Then the same recording played back in the window (--replay)
# ends as it did. With the web site's folder, the web build replays it in Node too, with the
# same fingerprints.
#   replay_window_test.sh VECBALLS WORKDIR VECBALLS-HEADLESS [SITE_DIR]
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -u
program=$(realpath "$1")
work=$2
headless=$(realpath "$3")
site=${4:+$(realpath "$4")}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool

env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 VECBALLS_FRAME_LOG="$work/log.txt" \
  "$program" --record live.vbr </dev/null >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")

wait_until() {  # seconds, command...: while the program runs
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 5; i++)); do
    "$@" && return 0
    kill -0 "$vecballs" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
window=$(wait_for_window 20 "$vecballs") || fail "no vecballs window within 20 s"
wait_until 20 grep -q 'more than 20MHz \[Y/N\] ? $' stdout.txt || fail "the first question did not come"
wait_until 10 timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || fail "the window takes no focus"
xdotool type --delay 40 n
xdotool key Return
wait_until 20 grep -q 'for sound \[Y/N\] ? $' stdout.txt || fail "the second question did not come"
xdotool type --delay 40 y
xdotool key Return
wait_until 20 grep -q 'Interrupt \[2,3,5,7\] ? $' stdout.txt || fail "the third question did not come"
xdotool type --delay 40 7
xdotool key Return
# The keys come at moments of the wall clock, wherever the show has got to (the balls come
# about 9 s after the music is loaded).
wait_until 30 grep -q 'loading the sound file' stdout.txt || fail "the show did not start"
sleep 10.3
xdotool key space
sleep 1.37
xdotool key space
sleep 0.83
xdotool key F9
wait_until 10 test -s vecballs-0001.vbr || fail "F9 wrote no recording"
escape_until_ended "$window" "$vecballs" || fail "the window did not end after Esc"
wait "$vecballs"
status=$?
[ "$status" -eq 0 ] || fail "the window's exit status $status"
[ -s live.vbr ] || fail "--record wrote nothing"
grep -q '^key [0-9]* \(timer\|frame\) 39$' live.vbr || fail "no Space in the recording"

"$headless" --replay live.vbr --hash >replay.txt 2>replay.err ||
  fail "the replay: exit status $?: $(cat replay.err)"
grep '^frame ' replay.txt >replay_frames.txt
cut -d' ' -f1-4 log.txt >live_frames.txt
cmp -s live_frames.txt replay_frames.txt ||
  fail "the replay's frames differ from the window's: $(diff live_frames.txt replay_frames.txt | head -3)"
frames=$(wc -l <live_frames.txt)
"$headless" --replay vecballs-0001.vbr --limit 120 >/dev/null 2>f9.err ||
  fail "F9's recording does not replay: $(cat f9.err)"
echo "the window's run replayed: $frames frames, the sound and F9's recording"
if [ -n "$site" ]; then
  node --no-experimental-fetch "$here/../web/test/node_run.cjs" "$site" --recording live.vbr -- \
    --replay /recording.vbr --hash >web.txt 2>web.err || fail "the web build's replay: $(cat web.err)"
  cmp -s replay.txt web.txt || fail "the web build's replay differs: $(diff replay.txt web.txt | head -3)"
  echo "the web build replays it with the same fingerprints"
fi

# Played back in the window, the recording ends by itself as the run did.
env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 VECBALLS_FRAME_LOG="$work/back.txt" \
  "$program" --replay live.vbr </dev/null >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")
for ((i = 0; i < 600; i++)); do
  kill -0 "$vecballs" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$vecballs" 2>/dev/null && fail "the playback did not end within 120 s"
wait "$vecballs"
status=$?
[ "$status" -eq 0 ] || fail "the playback's exit status $status"
cut -d' ' -f1-4 back.txt >back_frames.txt
cmp -s live_frames.txt back_frames.txt ||
  fail "the playback's frames differ: $(diff live_frames.txt back_frames.txt | head -3)"
echo "the playback in the window shows the same frames"

# A key pressed during the playback takes over: the recording's Esc never comes, the run goes
# on live until an Esc of its own, and its recording holds the keys played back before the
# one pressed, then the live ones.
env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$program" --replay live.vbr --record taken.vbr </dev/null >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")
window=$(wait_for_window 20 "$vecballs") || fail "no window for the playback"
wait_until 30 grep -q 'loading the sound file' stdout.txt || fail "the playback did not start"
sleep 3
wait_until 10 timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || fail "the window takes no focus"
xdotool key a
recorded_end=$(awk '$1 == "end" { print int($2 / 1e9) + 1 }' live.vbr)
sleep "$recorded_end"
kill -0 "$vecballs" 2>/dev/null || fail "the playback ended as recorded after a key took over"
escape_until_ended "$window" "$vecballs" || fail "the window did not end after Esc"
wait "$vecballs"
grep -q '^key [0-9]* \(timer\|frame\) 1e$' taken.vbr || fail "the key that took over is not in the recording"
live_keys=$(grep -c '^key ' live.vbr)
taken_keys=$(grep -c '^key ' taken.vbr)
[ "$taken_keys" -ge 2 ] || fail "the taken-over recording holds $taken_keys keys"
"$headless" --replay taken.vbr --limit 200 >/dev/null 2>taken.err ||
  fail "the taken-over recording does not replay: $(cat taken.err)"
echo "a key took over the playback ($live_keys keys recorded live, $taken_keys after the takeover)"
echo "PASS: the window's run replayed headless and in the window, $frames frames"
