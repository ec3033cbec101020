#!/usr/bin/env bash
# The X-ray view in the window, on an X display of its own (Xvfb): F2 opens the view's window,
# P pauses the machine (no frame is shown while paused), each N lets exactly one more frame
# through, P resumes. The program's own outputs stay those of a run without the pause, only
# later: VECBALLS_FRAME_LOG writes each frame's fingerprint with that of the sound so far, and
# every frame both runs reached must agree. Ctrl+C ends both runs.
#   xray_window_test.sh VECBALLS WORKDIR
# Exit status 77 (skipped) when Xvfb, xdotool, xprop or ImageMagick is missing.
set -u
program=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool import convert

# start NAME: the show with fixed answers and seed, recording into NAME.txt; sets $pid.
start() {
  # A background command of a script starts with SIGINT ignored, which the program keeps:
  # the Ctrl+C of stop() gets it back.
  env --default-signal=INT SDL_AUDIODRIVER=dummy VECBALLS_FRAME_LOG="$work/$1.txt" ASAN_OPTIONS=detect_leaks=0 \
    "$program" --answers n,y,7 --seed 5 </dev/null >stdout.txt 2>stderr.txt &
  pid=$!
  pids_to_end+=("$pid")
}
# The frames recorded so far by the running program (its record is a temporary until the end).
recorded() {
  cat "$work"/."$1".txt.* 2>/dev/null | wc -l
}
# wait_for COMMAND...: up to 20 s for the command to succeed.
wait_for() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
at_least() { [ "$(recorded "$1")" -ge "$2" ]; }
key() {  # the key into the show's window
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key "$1"
}
stop() {  # Ctrl+C, and the program's status
  kill -INT "$pid"
  # shellcheck disable=SC2016  # evaluated by wait_for, at each try
  wait_for eval '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end after Ctrl+C"
  wait "$pid"
  status=$?
  [ "$status" -eq 130 ] || fail "exit status $status after Ctrl+C"
}

# The view's run.
start paused
window=$(wait_for_window 20 "$pid") || fail "no vecballs window within 20 s"
wait_for at_least paused 480 || fail "fewer than 480 frames within 20 s"
key F2
view=$(wait_for eval 'xdotool search --name "^vecballs X-ray$" 2>/dev/null | head -n 1 | grep .') ||
  fail "F2 opened no X-ray window"
view=$(xdotool search --name '^vecballs X-ray$' | head -n 1)
key p
# Paused: the count stops; a shot of the view shows the palette's ramps and the pattern.
# shellcheck disable=SC2016  # evaluated by wait_for, at each try
wait_for eval '[ "$(recorded paused)" = "$(sleep 0.5; recorded paused)" ]' || fail "P did not pause"
held=$(recorded paused)
window_picture "$view" view.png || fail "no screenshot of the view"
size=$(identify -format '%wx%h' view.png)
[ "$size" = 968x850 ] || fail "the view is $size, not 968x850"
colours=$(convert view.png -format %k info:)
[ "$colours" -ge 64 ] || fail "the view holds only $colours colours"
for step in 1 2 3; do
  key n
  wait_for at_least paused $((held + step)) || fail "N $step let no frame through"
done
sleep 1
[ "$(recorded paused)" -eq $((held + 3)) ] || fail "three steps let $(($(recorded paused) - held)) frames through"
key p
wait_for at_least paused $((held + 120)) || fail "P did not resume"
stop
echo "paused at frame $held of the record, stepped 3, resumed; $(wc -l <paused.txt) frames"

# The same run without the view.
start plain
wait_for at_least plain $((held + 120)) || fail "the plain run showed too few frames"
stop

frames=$(($(wc -l <paused.txt) < $(wc -l <plain.txt) ? $(wc -l <paused.txt) : $(wc -l <plain.txt)))
cmp -s <(head -n "$frames" paused.txt) <(head -n "$frames" plain.txt) ||
  fail "the runs differ: $(diff <(head -n "$frames" paused.txt) <(head -n "$frames" plain.txt) | head -4)"
echo "PASS: the first $frames frames and their sound the same with and without the pause"
