#!/usr/bin/env bash
# The X-ray view in the window, on an X display of its own (Xvfb) of the given size: F2
# opens the view beside the show in the same window, wholly on the screen and leaving the
# show's picture whole (both found on a screenshot of the screen: the view by its outline,
# the picture compared with the one F12 writes); P pauses the machine (no frame is shown
# while paused), each N lets exactly one more frame through, P resumes, and Esc after a click
# on the view ends the show. The program's own outputs stay those of a run without the view,
# only later: VECBALLS_FRAME_LOG writes each frame's fingerprint with that of the sound so far,
# and every frame both runs reached must agree.
#   xray_window_test.sh VECBALLS WORKDIR WIDTHxHEIGHT [RENDERER]
# RENDERER names SDL's renderer (SDL_RENDER_DRIVER); default: as the program chooses.
# Exit status 77 (skipped) when Xvfb, xdotool, xprop or ImageMagick is missing.
set -u
program=$(realpath "$1")
work=$2
screen=${3:-1366x768}
renderer=${4:-default}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_screen=$screen
xvfb_test_start Xvfb xdotool import convert compare
screen_w=${screen%x*}
screen_h=${screen#*x}
[ "$renderer" = default ] || export SDL_RENDER_DRIVER="$renderer"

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
  cat "$work"/."$1".txt.* "$work/$1.txt" 2>/dev/null | wc -l
}
# wait_for COMMAND...: up to 30 s for the command to succeed.
wait_for() {
  for _ in $(seq 1 150); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
at_least() { [ "$(recorded "$1")" -ge "$2" ]; }
key() {  # keys into the show's window
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  # shellcheck disable=SC2086  # several keys are several words
  xdotool key $1
}
ended() { ! kill -0 "$pid" 2>/dev/null; }
stop() {  # Ctrl+C, and the program's status
  kill -INT "$pid"
  wait_for ended || fail "the program did not end after Ctrl+C"
  wait "$pid"
  status=$?
  [ "$status" -eq 130 ] || fail "exit status $status after Ctrl+C"
}
# The view on a screenshot: the box of its outline's colour, "W H X Y", when its four edges
# are whole (no part of it off the screen or covered).
kEdge='#3A6EA5'
view_box() {
  window_picture root "$1" 2>/dev/null || return 1
  local box
  box=$(convert "$1" -fill black +opaque "$kEdge" -trim -format '%w %h %X %Y' info: 2>/dev/null) || return 1
  read -r w h x y <<<"${box//+/}"
  [ "$w" -gt 100 ] && [ "$h" -gt 100 ] || return 1
  # Every pixel of the box's edge has the colour.
  local total inside
  total=$(convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "$kEdge" \
    -fill white -opaque "$kEdge" -format '%[fx:round(mean*w*h)]' info:)
  inside=$(convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -shave 1x1 -fill black +opaque "$kEdge" \
    -fill white -opaque "$kEdge" -format '%[fx:round(mean*w*h)]' info:)
  [ $((total - inside)) -eq $((2 * w + 2 * h - 4)) ] || return 1
  echo "$w $h $x $y"
}

# The view's run.
start viewed
window=$(wait_for_window 20 "$pid") || fail "no vecballs window within 20 s"
wait_for at_least viewed 480 || fail "fewer than 480 frames within 30 s"
key F2
box=$(wait_for view_box open.png) || fail "F2 showed no whole view on the screen"
key p
# Paused: the count stops.
# shellcheck disable=SC2016  # evaluated by wait_for, at each try
wait_for eval '[ "$(recorded viewed)" = "$(sleep 0.5; recorded viewed)" ]' || fail "P did not pause"
held=$(recorded viewed)
box=$(view_box paused.png) || fail "the paused view is not whole on the screen"
read -r vw vh vx vy <<<"$box"
eval "$(xdotool getwindowgeometry --shell "$window")"
# shellcheck disable=SC2153  # X, Y, WIDTH, HEIGHT come from xdotool
{ [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] &&
  [ $((Y + HEIGHT)) -le "$screen_h" ]; } || fail "the window ${WIDTH}x${HEIGHT}+$X+$Y leaves the ${screen} screen"
{ [ "$vx" -ge "$X" ] && [ $((vx + vw)) -le $((X + WIDTH)) ]; } || fail "the view $box is not in the window"
# The show's picture: the largest whole scale that fits left of the view, centred there; on
# the screen it must be the picture F12 writes, enlarged.
key F12
wait_for test -s vecballs-0001.png || fail "F12 wrote no picture"
area_w=$((vx - X))
scale=$((area_w / 320 < HEIGHT / 240 ? area_w / 320 : HEIGHT / 240))
[ "$scale" -ge 1 ] || fail "no room for the show's picture left of the view $box"
px=$((X + (area_w - 320 * scale) / 2))
py=$((Y + (HEIGHT - 240 * scale) / 2))
[ $((px + 320 * scale)) -le "$vx" ] || fail "the view covers the show's picture"
convert paused.png -crop "$((320 * scale))x$((240 * scale))+$px+$py" +repage -sample 320x240 shown.png
differ=$(compare -metric AE shown.png vecballs-0001.png null: 2>&1)
[ "$differ" = 0 ] || fail "$differ pixels of the show's picture at scale $scale differ from what F12 wrote"
for step in 1 2 3; do
  key n
  wait_for at_least viewed $((held + step)) || fail "N $step let no frame through"
done
sleep 1
[ "$(recorded viewed)" -eq $((held + 3)) ] || fail "three steps let $(($(recorded viewed) - held)) frames through"
# Two at once: typed while the program is stopped, both come in one look at the window's
# events, and each lets a frame through. (20 ms apart: a press of the key just released in
# the same millisecond is a held key's repeat to SDL, as X reports one.)
xdotool windowfocus --sync "$window" 2>/dev/null || true
kill -STOP "$pid"
xdotool key --delay 20 n n
sleep 0.3
kill -CONT "$pid"
wait_for at_least viewed $((held + 5)) || fail "N N let $(($(recorded viewed) - held - 3)) frames through"
sleep 1
[ "$(recorded viewed)" -eq $((held + 5)) ] || fail "N N let $(($(recorded viewed) - held - 3)) frames through"
key p
wait_for at_least viewed $((held + 120)) || fail "P did not resume"
# Esc after a click on the view (on video memory, which takes no click) ends the show.
xdotool mousemove $((vx + vw / 5)) $((vy + vh / 3)) click 1
key Escape
wait_for ended || fail "Esc with the view open did not end the show"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Esc"
echo "view ${box// /,} beside the picture at scale $scale in ${WIDTH}x${HEIGHT}+$X+$Y; paused at frame $held, stepped 5"

# The same run without the view.
start plain
wait_for at_least plain $((held + 100)) || fail "the plain run showed too few frames"
stop

frames=$(($(wc -l <viewed.txt) < $(wc -l <plain.txt) ? $(wc -l <viewed.txt) : $(wc -l <plain.txt)))
cmp -s <(head -n "$frames" viewed.txt) <(head -n "$frames" plain.txt) ||
  fail "the runs differ: $(diff <(head -n "$frames" viewed.txt) <(head -n "$frames" plain.txt) | head -4)"
echo "PASS: the first $frames frames and their sound the same with and without the view"
