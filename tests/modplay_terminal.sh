#!/usr/bin/env bash
# modplay on a terminal (a tmux pane, through SDL's disk sound driver in real time): the
# keys, the playlist, the length and the meters on the status line, a text file refused,
# and the terminal's settings as they were after every way out (q, Ctrl+Z and fg, Ctrl+C).
#   modplay_terminal.sh MODPLAY MODULE WORKDIR
# Exit status 77 (skipped) when tmux is missing.
set -u
program=$(realpath "$1")
module=$(realpath "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../host/script_helpers.sh
source "$here/../host/script_helpers.sh"

require_tools tmux stty
enter_fresh_work
socket="modplay-test-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null' EXIT

printf 'plain words\n' >notes.txt
cp "$module" second.mod
# An interactive shell without the user's start-up files, its prompt a mark to wait for.
tm new-session -d -s play -x 150 -y 40 \
  "env -i PATH=$PATH HOME=$work TERM=xterm PS1='READY> ' SDL_AUDIODRIVER=disk \
   SDL_DISKAUDIOFILE=$work/audio.raw ASAN_OPTIONS=detect_leaks=0 bash --norc --noprofile -i" ||
  fail "no tmux session"

screen() { tm capture-pane -p -t play -S -200; }
# The pane's last status line.
status_line() { screen | grep -E '^[0-9]+:[0-9]{2}/' | tail -n 1; }
# Waits (up to 30 s: liveness, not timing) until the command succeeds; else fails saying
# what was awaited, with the pane's text in screen.txt.
wait_until() {
  local what=$1 i
  shift
  for ((i = 0; i < 300; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  screen >screen.txt
  fail "the terminal never showed $what (last status: $(status_line); its text is in $work/screen.txt)"
}
shows() { screen | grep -Eq -- "$1"; }
status_shows() { status_line | grep -Eq -- "$1"; }
shows_times() { [ "$(screen | grep -Ec -- "$1")" -ge "$2" ]; }
wait_for() { wait_until "/$1/" shows "$1"; }
wait_status() { wait_until "/$1/ on the status line" status_shows "$1"; }
wait_count() { wait_until "/$1/ $2 times" shows_times "$1" "$2"; }
type_line() { tm send-keys -t play -l "$1"; tm send-keys -t play Enter; }
# An empty pane and no history, so that what comes next is all there is to see.
fresh_screen() {
  type_line "clear"
  sleep 0.2
  tm clear-history -t play
}
# The shell's terminal settings as stty prints them.
check_settings() {
  fresh_screen
  type_line "clear; stty -a | tr ' ;' '\n\n' | grep -Ex -- '-?(icanon|echo)' | tr '\n' ' '; echo SETTINGS"
  wait_for "^icanon echo SETTINGS|-icanon|-echo "
  screen | grep -Eq -- "^icanon echo SETTINGS" || fail "the terminal was left as: $(screen | grep SETTINGS)"
}

wait_for "READY>"
check_settings
fresh_screen
type_line "$program notes.txt $module second.mod; echo EXIT \$?"

# The text file refused with one line, and the first module with its keys under its title.
wait_for "^modplay: notes.txt: not a four-channel module: too short for a module's header \(12 bytes\)"
wait_for "^\[2/3\] "
wait_for "^Module: "
screen | grep -A1 '^Module: ' | grep -q '^Keys: Space pause, q or Esc quit' ||
  fail "no keys line under the title"
# Time into the song and its length, the position of the song's, pattern, row, speed, tempo,
# meters of sound (the shipped song has all four channels busy by its second position).
wait_status '^0:0[0-9]/[0-9]+:[0-9]{2}  ord   1/[0-9]+ +pat +[0-9]+  row [ 0-9]{2}  speed +[0-9]+  tempo 125  \['
tm send-keys -t play Right
wait_status 'ord   2/'
wait_status '\[[# ]*#[# ]*\|[# ]*#[# ]*\|[# ]*#[# ]*\|[# ]*#[# ]*\]'
tm send-keys -t play Left
wait_status 'ord   1/'
tm send-keys -t play Down Down
wait_status ' 80% volume'
tm send-keys -t play +
wait_status ' 90% volume'
tm send-keys -t play l
wait_status 'volume  loop$'
tm send-keys -t play l
wait_status 'volume$'
# Paused, the time stands still until Space again.
tm send-keys -t play Space
wait_status 'paused$'
first=$(status_line | cut -d' ' -f1)
sleep 1.5
[ "$(status_line | cut -d' ' -f1)" = "$first" ] || fail "the time went on while paused"
tm send-keys -t play Space
wait_status 'volume$'
# The next file, the one before it, and q.
tm send-keys -t play n
wait_for '^\[3/3\] '
tm send-keys -t play p
wait_count '^\[2/3\] ' 2
tm send-keys -t play q
wait_for '^EXIT 2$'  # the refused file's status
screen | grep -Eq '^modplay: [0-9.]+ s, [0-9]+ bytes played$' || fail "no closing line"
check_settings

# Ctrl+Z gives the shell its terminal back as it was; fg brings the keys back.
fresh_screen
type_line "$program $module; echo EXIT \$?"
wait_status 'ord   1/'
tm send-keys -t play C-z
wait_for 'Stopped'
check_settings
type_line "fg; echo EXIT \$?"
tm send-keys -t play Right
wait_status 'ord   2/'
tm send-keys -t play Escape
wait_for '^EXIT 0$'
check_settings

# Ctrl+C: the signal's status, and the terminal as it was.
fresh_screen
type_line "$program $module; echo EXIT \$?"
wait_status 'ord   1/'
tm send-keys -t play C-c
wait_for '^EXIT 130$'
check_settings
# Input from a pipe: no keys (the q in it does not quit), the display all the same.
fresh_screen
type_line "echo q | $program $module --seconds 1; echo EXIT \$?"
wait_for '^EXIT 0$'
shows '^modplay: 1\.0 s, [0-9]+ bytes played' || fail "the play did not last its second"
shows '^Keys:' && fail "keys offered with standard input a pipe"
shows '^Module: ' || fail "no display"
check_settings

# Started in the background it plays without keys and ends (a process in the background
# that sets the terminal, even back to what it was, is stopped).
fresh_screen
type_line "$program $module --seconds 1 --out bg.wav >/dev/null & wait \$!; echo EXIT \$?"
wait_for '^EXIT 0$'
check_settings
echo "modplay on a terminal: keys, playlist, length, meters and the terminal's settings as expected"
