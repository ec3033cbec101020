# shellcheck shell=bash
# Helpers for the scripts that run the window under a virtual X server of their own
# (host/window/*.sh), with script_helpers.sh's beside them. A test starts with
# xvfb_test_start; cpu_usage.sh calls cleanup_all from an EXIT trap of its own.
# shellcheck source=script_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/script_helpers.sh"

pids_to_end=()

# The start of a test script, once it has set $work: skips (status 77) unless the commands
# named (Xvfb and xdotool among them) and xprop are there, ends the processes it starts when
# it exits, makes $work anew and enters it, and starts the X server ($xvfb_screen sets its
# size).
xvfb_test_start() {
  require_tools xprop "$@"
  trap cleanup_all EXIT
  enter_fresh_work
  start_xvfb "$work" "${xvfb_screen:-1280x1024}" || fail "no X server"
}

# Ends the processes this script started, by their ids, newest first.
cleanup_all() {
  local i
  for ((i = ${#pids_to_end[@]} - 1; i >= 0; i--)); do
    local pid=${pids_to_end[i]}
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
      done
      kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
  done
  pids_to_end=()
}

# Starts Xvfb on a display number nobody uses (it picks one itself and says which once it
# takes connections) and exports DISPLAY. $1: folder for its log. -noreset: by default the
# server starts over when its last client leaves, and a client connecting just then (SDL
# probes the display with a connection of its own first) is refused. $2: the screen's size
# (default 1280x1024).
start_xvfb() {
  local dir=$1 size=${2:-1280x1024}
  local fifo="$dir/.displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$fifo" >"$dir/xvfb.log" 2>&1 &
  pids_to_end+=("$!")
  local number=""
  # The read ends when Xvfb writes its number, or gets end of file if Xvfb fails.
  read -r -t 15 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

# Waits (up to $1 seconds' worth of looks) for the window named vecballs while process $2
# runs; prints its id. SDL may make the window anew while the program opens it (to draw with
# OpenGL), so the first one seen can go a moment later: the program's window is the one with
# its minimum size set, which the program sets once the window is open.
wait_for_window() {
  local limit=$1 pid=$2 waited=0 id
  while [ "$waited" -lt $((limit * 5)) ] && kill -0 "$pid" 2>/dev/null; do
    for id in $(xdotool search --name '^vecballs$' 2>/dev/null); do
      if xprop -id "$id" WM_NORMAL_HINTS 2>/dev/null | grep -q 'minimum size: 320 by 240$'; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.2
    waited=$((waited + 1))
  done
  return 1
}

# The lines of the frame log that the program writes to file $1 (VECBALLS_FRAME_LOG): a
# temporary beside it while the program runs, then the file itself.
frame_log() {
  cat "$(dirname "$1")/.$(basename "$1")".* "$1" 2>/dev/null
}

# Whether the show proper has begun by the frame log $1: a frame with sound, as the music
# starts when the intro is over, with the program's keyboard handler in place.
show_begun() {
  frame_log "$1" | awk '$6 > 0 { begun = 1; exit } END { exit !begun }'
}

# Waits while process $1 runs until the show proper has begun by its frame log $2. Bounded
# by the program's progress, however slow a loaded machine makes it: status 1 once it has
# shown 1200 frames without it (the intro takes about 400), or after two minutes of looks.
wait_for_show() {
  local pid=$1 log=$2 i
  for ((i = 0; i < 600; i++)); do
    show_begun "$log" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$(frame_log "$log" | wc -l)" -lt 1200 ] || return 1
    sleep 0.2
  done
  return 1
}

# Focuses window $1 and presses Esc every 2 s while process $2 runs, for up to 20 s: a
# loaded machine lets the show fall behind the wall clock, and an Esc that comes while the
# intro still runs is not the program's to see. Status 1 when the process still runs.
escape_until_ended() {
  local window=$1 pid=$2 i
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  for i in $(seq 1 100); do
    [ $((i % 10)) -eq 1 ] && xdotool key Escape
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  ! kill -0 "$pid" 2>/dev/null
}

# A picture of window $1 into file $2. ImageMagick's import waits for ever once the window
# has gone (a program that ended while a test looked), so it has 20 s.
window_picture() {
  timeout 20 import -window "$1" "$2"
}

# The processor time (user and system) of a process so far, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}
