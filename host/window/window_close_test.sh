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

# run_and_close WAIT: starts the show, closes its window WAIT seconds after it appears, and
# sets $status once the program ended (within 20 s of the close).
run_and_close() {
  printf 'n\nn\n' >answers.txt
  env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$program" <answers.txt \
    >stdout.txt 2>stderr.txt &
  local pid=$!
  pids_to_end+=("$pid")
  local window
  window=$(wait_for_window 20 "$pid") || fail "no vecballs window within 20 s"
  sleep "$1"
  "$close_request" "$window" || fail "the close request was not sent"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within 20 s of one close ($1 s in)"
  wait "$pid"
  status=$?
}

# The intro takes its first seconds: a close at once ends the program there.
run_and_close 0
[ "$status" -eq 0 ] || fail "closed in the intro: exit status $status"
grep -q -- '-\{79\}' stdout.txt && fail "closed in the intro: the show went on to its end"
echo "closed in the intro: ended at once, status 0"

# Well into the show: the close is Esc, and the show ends as it does after Esc. The intro
# takes about 7 s; a loaded machine lets the show fall behind the wall clock, so the close
# comes well after that.
run_and_close 16
[ "$status" -eq 0 ] || fail "closed in the show: exit status $status"
grep -q -- '-\{79\}' stdout.txt || fail "closed in the show: no closing text after the Esc"
echo "closed in the show: ended as after Esc, status 0"
echo PASS
