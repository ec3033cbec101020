#!/usr/bin/env bash
# The watcher of the window tests (tests/x_presents.cpp) on a virtual X server: it goes on
# past a window that takes no watch (input only), and reports every drawing into a window
# that another covers wholly, as another program's window may cover the show's.
#   x_presents_test.sh X_PRESENTS WORKDIR X_COVERED_DRAWINGS
# Exit status 77 (skipped) when Xvfb or xdotool is missing.
set -u
x_presents=$(realpath "$1")
work=$2
drawings=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
xvfb_test_start Xvfb xdotool

"$x_presents" >presents.txt 2>watch.txt &
watcher=$!
pids_to_end+=("$watcher")
# Waits up to 10 s for a line of the watcher's that has $1 (an awk condition).
wait_for_line() {
  local _
  for _ in $(seq 1 100); do
    awk "$1 { found = 1 } END { exit !found }" presents.txt && return 0
    sleep 0.1
  done
  return 1
}
wait_for_line '/^watching/' || fail "x_presents did not begin to watch: $(cat watch.txt)"
mkfifo go
"$drawings" 20 <go >covered.txt &
pids_to_end+=("$!")
exec 3>go
for _ in $(seq 1 100); do
  [ -s covered.txt ] && break
  sleep 0.1
done
covered=$(cat covered.txt)
[ -n "$covered" ] || fail "x_covered_drawings made no window"
wait_for_line "\$1 == \"watch\" && \$2 == $covered" || fail "x_presents took no watch of the window"
echo go >&3
exec 3>&-
seen() { awk -v w="$covered" 'NF == 4 && $2 == w' presents.txt | wc -l; }
# Mapping the window is one report, each drawing one more.
for _ in $(seq 1 100); do
  [ "$(seen)" -ge 21 ] && break
  sleep 0.1
done
kill -0 "$watcher" 2>/dev/null || fail "x_presents stopped watching: $(cat watch.txt)"
seen=$(seen)
[ "$seen" -eq 21 ] ||
  fail "x_presents saw $((seen - 1)) of the 20 drawings into the covered window (and its mapping)"
echo "PASS (20 drawings into a covered window seen, the watch past an input-only window)"
