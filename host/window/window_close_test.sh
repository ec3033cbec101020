#!/usr/bin/env bash
# Closing the window, on an X display of its own (Xvfb). During the intro the program cannot
# see Esc (its keyboard handler is not in place yet): one close ends it at once, through its
# exit procedures, without the closing text. In the show the first close stands for Esc: the
# show ends as after Esc, with its closing text.
#   window_close_test.sh VECBALLS WORKDIR X_CLOSE_REQUEST
# Exit status 77 (skipped) when Xvfb, xdotool or xprop is missing.
set -u
program=$(realpath "$1")
work=$2
close_request=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool

# run_and_close intro|show: starts the show and closes its window, in the intro at once (the
# program held still meanwhile, so the close is sure to come before the show), in the show
# once it has begun by the frame log; sets $status once the program ended (within 20 s of
# the close).
run_and_close() {
  printf 'n\ny\n7\n' >answers.txt
  rm -f frames.txt
  env SDL_AUDIODRIVER=dummy VECBALLS_FRAME_LOG="$work/frames.txt" ASAN_OPTIONS=detect_leaks=0 \
    "$program" <answers.txt >stdout.txt 2>stderr.txt &
  local pid=$!
  pids_to_end+=("$pid")
  local window
  window=$(wait_for_window 20 "$pid") || fail "no vecballs window within 20 s"
  if [ "$1" = intro ]; then
    kill -STOP "$pid"
    show_begun frames.txt && fail "the intro was over before the close"
  else
    wait_for_show "$pid" frames.txt || fail "the show did not begin"
  fi
  "$close_request" "$window" || fail "the close request was not sent"
  kill -CONT "$pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within 20 s of one close (in the $1)"
  wait "$pid"
  status=$?
}

# The intro takes its first seconds: a close then ends the program there.
run_and_close intro
[ "$status" -eq 0 ] || fail "closed in the intro: exit status $status"
grep -q -- '-\{79\}' stdout.txt && fail "closed in the intro: the show went on to its end"
echo "closed in the intro: ended at once, status 0"

# In the show: the close is Esc, and the show ends as it does after Esc.
run_and_close show
[ "$status" -eq 0 ] || fail "closed in the show: exit status $status"
grep -q -- '-\{79\}' stdout.txt || fail "closed in the show: no closing text after the Esc"
echo "closed in the show: ended as after Esc, status 0"
echo PASS
