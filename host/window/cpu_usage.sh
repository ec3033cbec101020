#!/usr/bin/env bash
# The window's processor use in the show: runs vecballs on an X server of its own (Xvfb),
# answers the dialogue (no to the 386 question, the SOUNDBLASTER PRO on interrupt 7), lets
# the show start (its music heard), and counts the user and system time the process (all its
# threads) takes over a stretch of the show, as a share of one core, and the X server's, which
# draws what the window hands it; then ends it with Esc.
#   host/window/cpu_usage.sh [VECBALLS] [SECONDS]
# VECBALLS defaults to build/release/bin/vecballs, SECONDS to 30. CPU_USAGE_DISPLAY=current
# uses $DISPLAY instead of an Xvfb. The sound goes to SDL's disk driver unless SDL_AUDIODRIVER
# says otherwise; SDL_RENDER_DRIVER and the like pass through.
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../../build/release/bin/vecballs}
seconds=${2:-30}
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"

for tool in xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "cpu_usage: $tool is not installed" >&2; exit 2; }
done
[ -x "$program" ] || { echo "cpu_usage: no program at $program" >&2; exit 2; }

work=$(mktemp -d)
trap 'cleanup_all; rm -rf "$work"' EXIT
xvfb_pid=""
if [ "${CPU_USAGE_DISPLAY:-}" != current ]; then
  command -v Xvfb >/dev/null || { echo "cpu_usage: Xvfb is not installed" >&2; exit 2; }
  start_xvfb "$work" || exit 1
  xvfb_pid=${pids_to_end[0]}
fi

printf 'n\ny\n7\n' >"$work/answers"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk}
export SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-$work/audio.raw}
VECBALLS_STATS=1 "$program" <"$work/answers" >"$work/stdout" 2>"$work/stderr" &
pid=$!
pids_to_end+=("$pid")
window=$(wait_for_window 20 "$pid") || { echo "cpu_usage: no window" >&2; cat "$work/stderr" >&2; exit 1; }
# Past the set-up and the intro, into the show with its music: the first sound that is not
# silence in what SDL's file driver wrote (a loaded machine stretches the intro), then 2 s.
if [ "$SDL_AUDIODRIVER" = disk ]; then
  checked=0
  for ((i = 0; i < 600; i++)); do
    kill -0 "$pid" 2>/dev/null || { echo "cpu_usage: the program ended" >&2; exit 1; }
    size=$(stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0)
    if [ "$size" -gt "$checked" ] &&
       [ "$(tail -c +$((checked + 1)) "$SDL_DISKAUDIOFILE" | head -c $((size - checked)) |
            tr -d '\0' | head -c 1 | wc -c)" -gt 0 ]; then
      break
    fi
    checked=$size
    sleep 0.2
  done
  [ "$i" -lt 600 ] || { echo "cpu_usage: the music did not start within 120 s" >&2; exit 1; }
  sleep 2
else
  sleep 8
fi

ticks=$(getconf CLK_TCK)
start_ns=$(date +%s%N)
start=$(cpu_ticks "$pid")
[ -n "$xvfb_pid" ] && xvfb_start=$(cpu_ticks "$xvfb_pid")
sleep "$seconds"
end=$(cpu_ticks "$pid")
end_ns=$(date +%s%N)
[ -n "$xvfb_pid" ] && xvfb_end=$(cpu_ticks "$xvfb_pid")

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
wait "$pid" 2>/dev/null

share() {  # ticks used, over the measured stretch, as a percentage of one core
  awk -v t="$1" -v hz="$ticks" -v ns=$((end_ns - start_ns)) \
    'BEGIN { printf "%.1f", 100 * t / hz / (ns / 1e9) }'
}
presenter=$(sed -n 's/^vecballs: [0-9]* frames through \([^;(]*\).*/\1/p' "$work/stderr")
echo "vecballs: $(share $((end - start)))% of one core over ${seconds} s of the show" \
  "(presenting through ${presenter:-?})"
[ -n "$xvfb_pid" ] && echo "Xvfb: $(share $((xvfb_end - xvfb_start)))% of one core"
sed -n 's/^vecballs: \([0-9]* frames through .*\)/  \1/p' "$work/stderr"
