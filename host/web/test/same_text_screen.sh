#!/usr/bin/env bash
# The window's and the page's text screens of the first question, pixel for pixel at their
# own size (720x400): the window started as a desktop menu starts it (nothing on standard
# input), on an X display of its own, writes its picture with F12; the page, in headless
# chromium, draws it on its canvas.
#   same_text_screen.sh SITE_DIR NATIVE_BIN_DIR WORKDIR
# Exit status 77 (skipped) when Xvfb, xdotool or xprop is missing, or the window is not built
# (./run test builds it).
set -u
site=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
work=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../script_helpers.sh
source "$here/../../script_helpers.sh"
# shellcheck source=../../xvfb_helpers.sh
source "$here/../../xvfb_helpers.sh"

require_tools Xvfb xdotool xprop
if [ ! -x "$native/vecballs" ]; then
  echo "skipped: $native/vecballs is not built" >&2
  exit 77
fi
trap cleanup_all EXIT
enter_fresh_work
start_xvfb "$work" || fail "no X server"

env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$native/vecballs" </dev/null >stdout.txt 2>stderr.txt &
pid=$!
pids_to_end+=("$pid")
window=$(wait_for_window 20 "$pid") || fail "no vecballs window within 20 s"
for _ in $(seq 1 100); do
  grep -q 'Do you have an IBM PC 386 with more than 20MHz \[Y/N\] ? $' stdout.txt && break
  sleep 0.2
done
grep -q '\[Y/N\] ? $' stdout.txt || fail "the first question did not come"
for _ in $(seq 1 50); do
  timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null && break
  sleep 0.2
done
xdotool key F12
for _ in $(seq 1 50); do
  [ -s vecballs-0001.png ] && break
  sleep 0.2
done
[ -s vecballs-0001.png ] || fail "F12 wrote no picture of the text screen"
cleanup_all
node "$here/text_screen_test.mjs" "$site" "$work/vecballs-0001.png"
