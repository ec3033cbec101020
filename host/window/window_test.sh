#!/usr/bin/env bash
# The window on a real X display: a virtual one of its own (Xvfb). Answers the dialogue on
# standard input, waits for the show, looks at a screenshot of the window, ends the show
# with Esc and checks the exit status, the closing text and the sound SDL's disk driver
# wrote.
#   window_test.sh VECBALLS WORKDIR [default|opengl|software]
# default lets the program choose how to present; the others name SDL's renderer.
# Exit status 77 (skipped) when Xvfb, xdotool, xprop or ImageMagick is missing.
set -u
program=$(realpath "$1")
work=$2
presenter=${3:-default}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool import convert

printf 'n\ny\n7\n' >answers.txt
env_args=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" VECBALLS_STATS=1
          VECBALLS_FRAME_LOG="$work/frames.txt" ASAN_OPTIONS=detect_leaks=0)
[ "$presenter" != default ] && env_args+=(SDL_RENDER_DRIVER="$presenter")
env "${env_args[@]}" "$program" <answers.txt >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")

window=$(wait_for_window 20 "$vecballs") || fail "no vecballs window within 20 s"
# Into the show proper, by the frame log: the logo in place.
wait_for_show "$vecballs" frames.txt || fail "the show did not begin"
window_picture "$window" shot.png || fail "no screenshot"

size=$(identify -format '%wx%h' shot.png)
[ "$size" = 960x720 ] || fail "the window is $size, not 960x720"
# The share of the picture in each kind of colour, in thousandths.
read -r black blue grey red < <(convert shot.png -depth 8 -format %c histogram:info: |
  awk -F'[(),]' '
  { n = $1 + 0; total += n; r = $2 + 0; g = $3 + 0; b = $4 + 0
    if (r == 0 && g == 0 && b == 0) black += n
    if (r <= 16 && g <= 16 && b >= 64) blue += n
    d1 = r - g; d2 = g - b; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2
    if (d1 <= 8 && d2 <= 8 && r >= 64 && r <= 230) grey += n
    if (r >= 128 && g <= 64 && b <= 64) red += n }
  END { if (total == 0) total = 1
        printf "%d %d %d %d\n", 1000 * black / total, 1000 * blue / total, 1000 * grey / total,
               1000 * red / total }')
echo "screenshot: ${black}‰ black, ${blue}‰ blue bands, ${grey}‰ logo grey, ${red}‰ logo red"
[ "$black" -lt 700 ] || fail "the window is mostly black (${black}‰)"
[ "$blue" -ge 100 ] || fail "the blue bands are missing (${blue}‰)"
[ "$grey" -ge 5 ] || fail "the logo's greys are missing (${grey}‰)"
[ "$red" -ge 5 ] || fail "the logo's reds are missing (${red}‰)"

# Esc as typed on the keyboard, into the focused window (in the ending, a further Esc only
# shortens the last delay).
escape_until_ended "$window" "$vecballs" || fail "the program did not end within 20 s of Esc"
wait "$vecballs"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q -- '-\{79\}' stdout.txt || fail "no closing text on standard output"
grep -q 'frames through' stderr.txt && sed -n 's/^vecballs: //p' stderr.txt | grep 'frames through'

# The device's format: 16-bit samples. Sound, not silence: many different values.
[ -s audio.raw ] || fail "SDL's disk driver wrote no sound"
values=$(od -An -v -t d2 -w2 audio.raw | sort -u | wc -l)
[ "$values" -ge 32 ] || fail "the sound holds only $values sample values: silence"
echo "sound: $(stat -c %s audio.raw) bytes, $values sample values"
echo "PASS ($presenter)"
