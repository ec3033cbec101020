#!/usr/bin/env bash
# Seeking in the window, on an X display of its own (Xvfb): with the X-ray view open and the
# machine paused, Left and Right show the frame before and after, Shift+Left and Shift+Right
# the first frame 5 s back and ahead, Home the first frame, and a click on the timeline the
# first frame at the moment under the pointer; Shift+Left while the show plays goes back and
# plays on. Every frame the window showed (VECBALLS_FRAME_LOG), before and after each seek, is
# the frame of that number of a straight headless run, and a frame shown twice has the same
# sound so far both times; the window's recording replays.
#   seek_window_test.sh VECBALLS WORKDIR VECBALLS-HEADLESS
# Exit status 77 (skipped) when Xvfb, xdotool, xprop or ImageMagick is missing.
set -u
program=$(realpath "$1")
work=$2
headless=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_screen=1920x1080
xvfb_test_start Xvfb xdotool import convert

run=(--answers 'n,y,7' --seed 5)
env --default-signal=INT SDL_AUDIODRIVER=dummy VECBALLS_FRAME_LOG="$work/log.txt" \
  ASAN_OPTIONS=detect_leaks=0 "$program" "${run[@]}" --record "$work/seek.vbr" \
  </dev/null >stdout.txt 2>stderr.txt &
pid=$!
pids_to_end+=("$pid")
window=$(wait_for_window 20 "$pid") || fail "no vecballs window within 20 s"

lines() { frame_log log.txt | wc -l; }
last() { frame_log log.txt | tail -n 1; }
# wait_for COMMAND...: up to 30 s for the command to succeed while the program runs.
wait_for() {
  for _ in $(seq 1 150); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
key() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key "$1"
}
at_least() { [ "$(lines)" -ge "$1" ]; }
held() {  # the count of frames stays put
  local n
  n=$(lines)
  sleep 0.5
  [ "$(lines)" -eq "$n" ]
}

wait_for_show "$pid" log.txt || fail "the show proper did not begin"
wait_for at_least $(($(lines) + 240)) || fail "the show stopped"
key F2
key p
wait_for held || fail "P did not pause"
paused=$(last)
read -r _ n t _ <<<"$paused"

# step KEY: one more frame, its number and moment as "N T".
step() {
  local before
  before=$(lines)
  key "$1"
  wait_for at_least $((before + 1)) || fail "$1 showed no frame"
  sleep 0.5
  [ "$(lines)" -eq $((before + 1)) ] || fail "$1 showed $(($(lines) - before)) frames, not one"
  last | awk '{ print $2, $3 }'
}
# The straight run's frames, its numbers and moments, to compare with.
"$headless" "${run[@]}" --hash --limit $((t / 1000000000 + 8)) >straight.txt 2>/dev/null
[ $? -eq 124 ] || fail "the straight run did not go to its limit"
grep '^frame ' straight.txt >straight_frames.txt
# first_at T: the straight run's first frame at or after moment T, as "N T".
first_at() { awk -v t="$1" '$3 >= t { print $2, $3; exit }' straight_frames.txt; }
moment_of() { awk -v n="$1" '$2 == n { print $3; exit }' straight_frames.txt; }

expect() {  # what KEY GOT WANT
  [ "$2" = "$3" ] || fail "$1: frame and moment $2, not $3"
}
expect Left "$(step Left)" "$((n - 1)) $(moment_of $((n - 1)))"
expect Left "$(step Left)" "$((n - 2)) $(moment_of $((n - 2)))"
expect Right "$(step Right)" "$((n - 1)) $(moment_of $((n - 1)))"
from=$(moment_of $((n - 1)))
got=$(step shift+Left)
expect Shift+Left "$got" "$(first_at $((from - 5000000000)))"
expect Home "$(step Home)" "$(first_at 0)"
got=$(step shift+Right)
expect Shift+Right "$got" "$(first_at $(($(moment_of 1) + 5000000000)))"

# A click on the middle of the timeline, in the view's own pixels (the headless picture's
# size): the moment at that share of the run so far (which reached frame n).
"$headless" "${run[@]}" --xray 1:view.png --limit 2 >/dev/null 2>&1
read -r view_w view_h <<<"$(identify -format '%w %h' view.png)"
kEdge='#3A6EA5'
window_picture root screen.png || fail "no picture of the screen"
read -r vw _ vx vy <<<"$(convert screen.png -fill black +opaque "$kEdge" -trim -format '%w %h %X %Y' info: |
  tr -d '+')"
scale_x=$((vw * 1000 / view_w))
margin=6  # the view's margin around its strips (host/xray/layout.cpp)
click_x=$((vx + vw / 2))
click_y=$((vy + (view_h - margin - 12) * scale_x / 1000))
xdotool mousemove "$click_x" "$click_y"
before=$(lines)
xdotool click 1
wait_for at_least $((before + 1)) || fail "the click on the timeline showed no frame"
got=$(last | awk '{ print $2, $3 }')
view_x=$(((click_x - vx) * view_w / vw))
want_t=$(awk -v x="$view_x" -v w="$view_w" -v m="$margin" -v end="$t" \
  'BEGIN { s = (x - m) / (w - 2 * m - 1); if (s < 0) s = 0; if (s > 1) s = 1; printf "%.0f", s * end }')
expect "the click at $view_x of $view_w" "$got" "$(first_at "$want_t")"

# Back 5 s while the show plays: it goes on from there.
key p
wait_for at_least $(($(lines) + 120)) || fail "P did not resume"
key shift+Left
wait_for at_least $(($(lines) + 120)) || fail "the show did not go on after Shift+Left"
kill -INT "$pid"
wait_for held
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "exit status $status after Ctrl+C"
back=$(awk '$1 == "frame" { if ($2 < last) n++; last = $2 } END { print n + 0 }' log.txt)
[ "$back" -ge 5 ] || fail "the frame log went back $back times, not 5 or more"

# Every frame shown is the straight run's; a frame shown twice has one sound so far.
awk 'NR == FNR { want[$2] = $3 " " $4; next }
     $1 == "frame" { if (!($2 in want) || want[$2] != $3 " " $4) { print "frame " $2 " " $3 " " $4; exit 1 } }' \
  straight_frames.txt log.txt >differs.txt || fail "a frame the straight run does not have: $(cat differs.txt)"
awk '$7 != "-" { if (($2 in s) && s[$2] != $6 " " $7) { print $2; exit 1 } s[$2] = $6 " " $7 }' \
  log.txt >sound.txt || fail "frame $(cat sound.txt) had two sounds so far"
"$headless" --replay seek.vbr >/dev/null 2>replay.txt
status=$?
[ "$status" -eq 130 ] || fail "the window's recording replays with status $status: $(cat replay.txt)"
echo "PASS: $(wc -l <log.txt) frames shown, $back seeks back, each the straight run's"
