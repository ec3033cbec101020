#!/usr/bin/env bash
# vecballs-headless --video: with ffmpeg on PATH, records the show with its music and checks
# the file with ffprobe; without, checks that the run refuses at once.
#   video_test.sh VECBALLS-HEADLESS WORKDIR
set -u
program=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../script_helpers.sh
source "$here/../script_helpers.sh"

enter_fresh_work

if ! command -v ffmpeg >/dev/null || ! command -v ffprobe >/dev/null; then
  "$program" --answers 'n\ny\n7' --video show.mp4 >stdout.txt 2>stderr.txt
  status=$?
  [ "$status" -eq 2 ] || fail "without ffmpeg: exit status $status, expected 2"
  grep -q 'needs the ffmpeg program' stderr.txt || fail "without ffmpeg: no clear message"
  [ -s stdout.txt ] && fail "without ffmpeg: the program started"
  [ -z "$(ls -A)" ] || [ "$(ls -A)" = "$(printf 'stderr.txt\nstdout.txt')" ] ||
    fail "without ffmpeg: files were left: $(ls -A)"
  echo "PASS (no ffmpeg on PATH: refused before the program started)"
  exit 0
fi

# Esc once the music plays; the closing text follows in text mode, the music's tail with it.
"$program" --answers 'n\ny\n7' --seed 5 --key 8:esc --limit 60 --video show.mp4 \
  >stdout.txt 2>stderr.txt
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ -s show.mp4 ] || fail "show.mp4 was not written"
# Not a terminal: a progress line every 10 virtual seconds.
grep -q '^vecballs-headless: recording show.mp4: 10 s$' stderr.txt || fail "no progress line"
leftovers=$(find . -mindepth 1 -maxdepth 1 ! -name show.mp4 ! -name stdout.txt ! -name stderr.txt \
  -printf '%P\n')
[ -z "$leftovers" ] || fail "temporary files were left: $leftovers"

probe() {  # stream type, entry
  ffprobe -v error -select_streams "$1" -show_entries "stream=$2" -of default=nw=1:nk=1 show.mp4
}
[ "$(probe v codec_type)" = video ] || fail "no video stream"
[ "$(probe a codec_type)" = audio ] || fail "no audio stream"
size="$(probe v width)x$(probe v height)"
[ "$size" = 960x720 ] || fail "the video is $size, not 960x720"
rate=$(probe v r_frame_rate)
[ "$rate" = 125875/2108 ] || fail "the frame rate is $rate, not the retrace rate 125875/2108"
video_length=$(probe v duration)
audio_length=$(probe a duration)
frames=$(ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets \
  -of default=nw=1:nk=1 show.mp4)
echo "video: $size at $rate, $video_length s, $frames frames; sound: $audio_length s"
awk -v v="$video_length" -v a="$audio_length" -v n="$frames" 'BEGIN {
  d = v - a; if (d < 0) d = -d
  if (v < 8 || v > 20) { print "the video lasts " v " s"; exit 1 }
  if (d > 0.05) { print "picture " v " s and sound " a " s differ"; exit 1 }
  e = n - v * 125875 / 2108; if (e < 0) e = -e
  if (e > 1.5) { print n " frames do not fill " v " s"; exit 1 } }' || fail "lengths"

# The music is in it: many different sample values after the first seconds.
values=$(ffmpeg -v error -ss 7 -i show.mp4 -map 0:a -f u8 -ac 1 - | od -An -v -t u1 -w1 |
  sort -u | wc -l)
[ "$values" -ge 16 ] || fail "the sound holds only $values sample values: silence"
echo "sound: $values sample values"
echo PASS
