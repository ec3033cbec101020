#!/usr/bin/env bash
# The dialogue in the window: started with standard input on /dev/null (as a desktop menu
# starts it), the window opens at once on the DOS text screen. Each state of the screen (the
# first question, an answer being typed and corrected, the next question, the closing text)
# must be what the window shows, pixel for pixel, against the text screen drawn by the same
# font from the program's text (which standard output logs); the answers typed lead into the
# show, Esc ends it, and a key takes the closing text away. Meanwhile no client sends an
# event to the window (X_SEND_EVENTS records them; the test types through XTEST): SDL's
# wait for events sends its own window a wake-up through a second connection, which the
# server may take after the window is gone, ending the program with an X error.
#   window_dialogue_test.sh VECBALLS WORKDIR TEXT_SCREEN_PICTURE [default|opengl|software]
#     [X_SEND_EVENTS|none]
# Exit status 77 (skipped) when Xvfb, xdotool, xprop or ImageMagick is missing.
set -u
program=$(realpath "$1")
work=$2
picture_tool=$(realpath "$3")
presenter=${4:-default}
send_events=${5:-none}
if [ -x "$send_events" ]; then send_events=$(realpath "$send_events"); else send_events=none; fi
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool import convert compare

if [ "$send_events" != none ]; then
  "$send_events" >sent.txt 2>record.txt &
  pids_to_end+=("$!")
  for _ in $(seq 1 50); do
    [ -s sent.txt ] && break
    sleep 0.1
  done
  [ -s sent.txt ] || fail "x_send_events did not begin to record: $(cat record.txt)"
fi

env_args=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" VECBALLS_FRAME_LOG="$work/frames.txt"
          ASAN_OPTIONS=detect_leaks=0)
[ "$presenter" != default ] && env_args+=(SDL_RENDER_DRIVER="$presenter")
env "${env_args[@]}" "$program" </dev/null >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")

# Waits (up to $1 seconds, however loaded the machine) until the command in the other
# arguments succeeds while the program runs.
wait_until() {
  local limit=$1 i
  shift
  for ((i = 0; i < limit * 5; i++)); do
    "$@" && return 0
    kill -0 "$vecballs" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Whether the window shows the text screen for the text in file $1 with $2 typed after it.
shows_screen() {
  window_picture "$window" shot.png 2>/dev/null || return 1
  shows_picture "$@"
}

# Whether the last look (shot.png) is the text screen for the text in file $1 with $2 typed:
# the picture in its 4:3 shape in the box a 320x240 picture would take (the largest whole
# multiple that fits, centred), in black.
shows_picture() {
  rm -f expected.png
  "$picture_tool" expected.ppm "$1" "${2:-}" || return 1
  local w h scale
  read -r w h < <(identify -format '%w %h\n' shot.png) || return 1
  scale=$((w / 320 < h / 240 ? w / 320 : h / 240))
  "$picture_tool" box.ppm "$1" "${2:-}" "$((320 * scale))x$((240 * scale))" || return 1
  convert box.ppm -background black -gravity center -extent "${w}x${h}" expected.png || return 1
  [ "$(differing_pixels)" = 0 ]
}

differing_pixels() { compare -metric AE shot.png expected.png null: 2>&1; }

# How many pixels of the last look differed from the text screen expected.
differing() {
  echo "$(differing_pixels) pixels differ from the text screen"
}

# The text screen after the program's text so far, as standard output logs it.
screen_now() {
  cp stdout.txt text.txt
  shows_screen text.txt "$@"
}

window=$(wait_for_window 20 "$vecballs") || fail "no vecballs window within 20 s"

wait_until 20 grep -q 'Do you have an IBM PC 386 with more than 20MHz \[Y/N\] ? $' stdout.txt ||
  fail "the first question did not come"
wait_until 10 screen_now || fail "the window does not show the first question ($(differing))"
echo "the window shows the first question"
# The keys go to the window (once it is on the screen, it takes the focus).
wait_until 10 timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || fail "the window takes no focus"

# F12 writes the text screen as it shows, at its own size.
xdotool key F12
wait_until 10 test -s vecballs-0001.png || fail "F12 wrote no picture of the text screen"
[ "$(compare -metric AE vecballs-0001.png expected.ppm null: 2>&1)" = 0 ] ||
  fail "F12's picture is not the text screen"
echo "F12 writes the text screen"

# An answer typed, mistyped and corrected: the screen echoes it as it is typed.
xdotool type --delay 30 'nq'
wait_until 10 screen_now nq || fail "the window does not show the answer typed (nq) ($(differing))"
xdotool key BackSpace
wait_until 10 screen_now n || fail "the window does not show the answer after Backspace (n) ($(differing))"
echo "the answer typed shows, and Backspace takes a character back"

xdotool key Return
wait_until 20 grep -q 'SOUNDBLASTER .*for sound \[Y/N\] ? $' stdout.txt ||
  fail "the second question did not come after Enter"
wait_until 10 screen_now || fail "the window does not show the answer and the second question ($(differing))"
xdotool type --delay 30 'y'
xdotool key Return
wait_until 20 grep -q 'Interrupt \[2,3,5,7\] ? $' stdout.txt || fail "the third question did not come"
xdotool type --delay 30 '7'
xdotool key Return
echo "the answers went in"

# The show follows: its picture, mostly blue bands, in place of the text, once the show
# proper has begun by the frame log (however slow a loaded machine makes the intro).
blue_share() {
  window_picture "$window" show.png 2>/dev/null || return 1
  local blue
  blue=$(convert show.png -depth 8 -format %c histogram:info: | awk -F'[(),]' '
    { n = $1 + 0; total += n; if ($2 + 0 <= 16 && $3 + 0 <= 16 && $4 + 0 >= 64) blue += n }
    END { if (total == 0) total = 1; printf "%d\n", 1000 * blue / total }')
  [ "$blue" -ge 100 ]
}
wait_for_show "$vecballs" frames.txt || fail "the show did not begin after the dialogue"
wait_until 10 blue_share || fail "the show's picture did not follow the dialogue"
echo "the show follows"

# Esc ends the show (its keyboard handler is in place once the show has begun); the closing
# text takes the window's text screen.
xdotool key Escape
closing_written() { grep -q 'keep your palette cycling!$' stdout.txt; }
wait_until 30 closing_written || fail "no closing text within 30 s of Esc"
# The closing text stays five seconds of the wall clock, however loaded the machine: each
# look takes its picture while the program is held still, with the text standard output has
# at that moment (the window draws each piece of text just after standard output gets it),
# and compares them after. A look that misses a piece just written is taken again while the
# program runs; once a look was taken, the program's end does not undo it.
closing_look() {
  kill -STOP "$vecballs" 2>/dev/null || return 2
  sed '1,/^Please wait while loading the sound file\.$/d' stdout.txt >closing.txt
  window_picture "$window" shot.png 2>/dev/null
  local taken=$?
  kill -CONT "$vecballs"
  [ "$taken" -eq 0 ] || return 1
  closing_looks=$((closing_looks + 1))
  shows_picture closing.txt
}
closing_shown="" closing_looks=0
for ((i = 0; i < 50; i++)); do
  closing_look && { closing_shown=1; break; }
  kill -0 "$vecballs" 2>/dev/null || break
  sleep 0.1
done
[ "$closing_looks" -gt 0 ] || fail "the closing text went before a look at it"
[ -n "$closing_shown" ] || fail "the window does not show the closing text ($(differing))"
echo "the window shows the closing text"

# A key takes it away (or, should the looks have taken the closing text's five seconds, it
# has gone already).
sleep 0.6
xdotool key space 2>/dev/null
for ((i = 0; i < 75; i++)); do
  kill -0 "$vecballs" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$vecballs" 2>/dev/null && fail "the program did not end after a key"
wait "$vecballs"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
if [ "$send_events" != none ]; then
  sent=$(grep -c "^$window " sent.txt)
  [ "$sent" -eq 0 ] || fail "$sent events were sent to the window: $(grep "^$window " sent.txt | head -3)"
  echo "no event was sent to the window"
else
  echo "the events sent to the window not checked: no x_send_events"
fi
echo "PASS ($presenter)"
