#!/usr/bin/env bash
# The window locked to a display of 60 Hz, simulated (VECBALLS_REFRESH_HZ) on a virtual X
# server, its pictures watched from outside by X_PRESENTS (the server's reports of drawing
# into each window, against the simulated refreshes, which fall on a grid of the host's
# steady clock). After the first 12 s (the intro holds some pictures on purpose) the show
# draws a new picture at every retrace. MODE:
#   plain  with 1 ms of jitter: after the first second of presents, no refresh repeats a
#          frame and no frame goes unseen. A frame late because the host was busy (handed
#          over too late for its refresh, or skipped as well behind the others) may cost a
#          refresh and its own showing; each is counted, and only those may explain a
#          repeat or an unseen frame. The sound never runs dry from its first note: SDL's
#          file driver, which takes its sound on a timer of its own some 5% faster than its
#          nominal rate, writes what it played to a file, whose gaps (SOUND_GAPS counts them)
#          must be the program's own count of underruns, each after the host was away longer
#          than the queue lasts (a loaded machine).
#   stall  the program stopped (SIGSTOP, SIGCONT) for 10, 40 and 80 ms: once it goes on, at
#          most two frames never presented and two refreshes repeated for each stall, by the
#          window's count and by the watcher's.
#   pause  the X-ray view's pause, three times for a second: no frame after a resume goes
#          unpresented, as in a run without a pause, by the window's count of the frames
#          after each resume and by the watcher's. The view (beside the show in its window:
#          the drawings into the window from the view's left edge on) draws once at every
#          retrace, after the window's present, and once more as it resumes: a drawing of
#          the view with no present before it (other than that one) is a frame never
#          presented.
#   lock_test.sh VECBALLS WORKDIR SOUND_GAPS X_PRESENTS MODE
# Exit status 77 (skipped) when Xvfb, xdotool, xprop or X_PRESENTS is missing, or the host was too
# busy.
set -u
program=$(realpath "$1")
work=$2
sound_gaps=$(realpath "$3")
x_presents=$4
mode=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../xvfb_helpers.sh
source "$here/../xvfb_helpers.sh"
if [ ! -x "$x_presents" ]; then
  echo "skipped: no x_presents to watch the window with (it needs libxcb-damage0-dev and libxcb-composite0-dev)" >&2
  exit 77
fi
x_presents=$(realpath "$x_presents")
xvfb_test_start Xvfb xdotool
# The view is found on a picture of the window.
[ "$mode" = pause ] && require_tools import convert

# The watch begins before the window is made, so that it sees every window from the start.
"$x_presents" >presents.txt 2>watch.txt &
pids_to_end+=("$!")
for _ in $(seq 1 50); do
  [ -s presents.txt ] && break
  sleep 0.1
done
[ -s presents.txt ] || fail "x_presents did not begin to watch: $(cat watch.txt)"

refresh=60
[ "$mode" = plain ] && refresh=60,1
seconds=60
printf 'n\ny\n7\n' >answers.txt
env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" VECBALLS_STATS=1 \
  VECBALLS_REFRESH_HZ=$refresh ASAN_OPTIONS=detect_leaks=0 "$program" <answers.txt \
  >stdout.txt 2>stderr.txt &
vecballs=$!
pids_to_end+=("$vecballs")

window=$(wait_for_window 20 "$vecballs") || fail "no vecballs window within 20 s"
view_left=-1  # where the X-ray view begins in the window; -1: not open
view_from=0   # and when it opened, on the host's steady clock
# The host's steady clock in nanoseconds, to 10 ms (boot time: the same unless suspended).
steady_now() { awk '{ printf "%.0f\n", $1 * 1e9 }' /proc/uptime; }
case $mode in
  plain) sleep "$seconds" ;;
  stall)
    sleep 14
    for ms in 10 40 80; do
      steady_now >>stalls.txt
      kill -STOP "$vecballs"
      sleep "$(printf '0.%03d' "$ms")"
      kill -CONT "$vecballs"
      sleep 3
    done
    ;;
  pause)
    sleep 12
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    view_from=$(steady_now)
    xdotool key F2
    # The view's left edge: its outline's colour in a picture of the window.
    for _ in $(seq 1 50); do
      if window_picture "$window" view.png 2>/dev/null; then
        view_left=$(convert view.png -fill black +opaque '#3A6EA5' -trim -format '%X' info: \
          2>/dev/null | tr -d +)
        [ "${view_left:-0}" -gt 0 ] && break
      fi
      view_left=-1
      sleep 0.2
    done
    [ "$view_left" -gt 0 ] || fail "F2 opened no X-ray view"
    for _ in 1 2 3; do
      sleep 3
      xdotool windowfocus --sync "$window" 2>/dev/null || true
      xdotool key p
      sleep 1
      xdotool key p
    done
    sleep 3
    ;;
esac
kill -0 "$vecballs" 2>/dev/null || fail "the program ended before the test was done"
escape_until_ended "$window" "$vecballs" || fail "the program did not end within 20 s of Esc"
wait "$vecballs"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
sed -n 's/^vecballs: //p' stderr.txt

figure() {  # the number before $1 in the stats line that has $2
  grep -- "${2:-after the first second}" stderr.txt | sed -n "s/.*[ (]\([0-9][0-9]*\) $1.*/\1/p" |
    head -n 1
}
grep -Eq 'display (59\.9|60\.0)[0-9]* Hz \(simulated\).*locked, 1 refresh a retrace' stderr.txt ||
  fail "not locked to the simulated 60 Hz display"
presented=$(figure 'frames presented')
repeated=$(figure 'refreshes repeated')
unseen=$(figure 'frames never presented')
late=$(figure 'frames late')
same=$(figure 'frames the same')
underruns=$(figure 'underruns' 'sound queue')
away=$(figure 'after the host was away' 'sound queue')
[[ -n $presented && -n $repeated && -n $unseen && -n $late && -n $same && -n $underruns &&
  -n $away ]] ||
  fail "the stats lack a figure"
# A host too busy to keep the show's own pace (more than one present in twenty late) cannot
# show what the pacing does: say so and skip, rather than judge the machine.
if [ $((late * 20)) -gt "$presented" ]; then
  echo "SKIP: the host was too busy ($late of $presented presents late) to judge the pacing"
  exit 77
fi

# The watcher's lines as "MOMENT show" and "MOMENT view", in the server's order. A line's
# moment is when it arrived, but no later than the millisecond after the server's time of
# the drawing (the server's clock is the host's steady clock in milliseconds, kept in 32
# bits): a watcher the host kept waiting does not move a drawing into a later refresh.
drawings() {
  awk -v show="$window" -v view_left="$view_left" -v view_from="$view_from" 'NF == 4 && $2 == show {
      wrap = 4294967296; server = $3 + wrap * int(($1 / 1e6 - $3) / wrap + 0.5)
      at = $1; if (at > (server + 1) * 1e6) at = (server + 1) * 1e6
      view = view_left >= 0 && $1 >= view_from && $4 >= view_left
      printf "%.0f %s\n", at, (view ? "view" : "show")
    }' presents.txt
}
# Each refresh after the first 12 s takes a new picture; the refreshes that took none, and
# those of them that come within 0.1 s after the moment of a stall (the stall's own), or
# not.
empty_slots() {
  drawings | awk -v hz=60 -v from=12 'FNR == NR { stall[++stalls] = $1; next }
    $2 != "show" { next }
    { s = int($1 * hz / 1e9) + 1; seen[s] = 1; if (!first) first = s; last = s }
    END {
      for (s = first + from * hz; s <= last; s++) {
        if (s in seen) continue
        t = s * 1e9 / hz; own = 0
        for (i = 1; i <= stalls; i++) if (t >= stall[i] - 2e7 && t < stall[i] + 1e8) own = 1
        if (own) ++during; else ++other
      }
      print during + 0, other + 0
    }' "${1:-/dev/null}" -
}
case $mode in
  plain)
    read -r _ empty < <(empty_slots)
    # Every frame of the show is presented or counted as never presented.
    [ $((presented + unseen)) -ge $(((seconds - 2) * 59)) ] ||
      fail "only $presented frames presented and $unseen never presented"
    [ $((repeated + unseen)) -le $((2 * late)) ] ||
      fail "$repeated repeated and $unseen unseen frames, more than $late late presents explain"
    [ "$empty" -le $((2 * late)) ] ||
      fail "the watcher saw $empty refreshes without a new picture, more than $late late presents explain"
    "$sound_gaps" sound.raw >gaps.txt || fail "the device's sound could not be read"
    gaps=$(sed -n 's/^\([0-9]*\) gaps$/\1/p' gaps.txt)
    [ "$gaps" = "$underruns" ] ||
      fail "the device played $gaps gaps of silence, the program counted $underruns underruns: $(tail -n +2 gaps.txt | head -5)"
    [ "$underruns" -eq "$away" ] ||
      fail "$underruns underruns, $((underruns - away)) of them with the host there to feed the queue"
    echo "PASS ($presented presented, $repeated repeated, $unseen unseen, $late late, $same unchanged, $empty refreshes without a new picture seen, $underruns underruns, each with the host away)"
    ;;
  stall)
    read -r stall_slots empty < <(empty_slots stalls.txt)
    # Each stall makes a frame or two late; a frame late beyond those (the host busy) may
    # cost two more, as in the plain run.
    busy=$((late > 6 ? 2 * (late - 6) : 0))
    [ "$unseen" -le $((6 + busy)) ] || fail "$unseen frames never presented for 3 stalls"
    [ "$repeated" -le $((stall_slots + 6 + busy)) ] ||
      fail "$repeated refreshes repeated, $stall_slots of them the stalls' own, for 3 stalls"
    [ "$empty" -le $((6 + busy)) ] ||
      fail "the watcher saw $empty refreshes without a new picture besides the stalls' $stall_slots"
    echo "PASS ($presented presented, $repeated repeated, $stall_slots of them in the stalls, $unseen unseen, $late late, $same unchanged; the watcher saw $empty refreshes without a new picture besides the stalls')"
    ;;
  pause)
    after="in the [0-9]* frames after each of"
    grep -q "$after 3 resumes" stderr.txt || fail "the window did not count 3 resumes"
    unseen_after=$(figure 'frames never presented' "$after")
    late_after=$(figure 'frames late' "$after")
    same_after=$(figure 'frames the same' "$after")
    frames_after=$(sed -n 's/.*in the \([0-9]*\) frames after each.*/\1/p' stderr.txt)
    # The watcher's count over the same frames: a pause is a second without a present or a
    # drawing of the view (the machine held); the drawings of the view from the last present
    # before it are the retrace's where it began and the one as it resumed, and any more
    # are retraces after the resume without a present.
    read -r resumes first_lost lost_after short < <(drawings | awk -v frames="$frames_after" '
      $2 == "view" {
        if (last_view && $1 - last_view > 5e8) held = 1
        last_view = $1; ++views
        if (left > 0) { --left; if (views > 1) ++lost_all }
        next
      }
      held {
        ++resumes; lost = views - 2
        if (lost < 0) ++short; else { first += lost; lost_all += lost; left = frames - lost }
      }
      { held = 0; views = 0 }
      END { print resumes + 0, first + 0, lost_all + 0, short + 0 }')
    [ "$short" -eq 0 ] || fail "the view did not draw as it resumed, $short times"
    [ "$resumes" -eq 3 ] || fail "the watcher saw $resumes resumes, not 3"
    [ "$first_lost" -eq 0 ] ||
      fail "the watcher saw $first_lost of the 3 first frames after a resume never presented"
    [ "$lost_after" -eq $((unseen_after + same_after)) ] ||
      fail "the watcher saw $lost_after frames after the resumes not drawn, the window counted $unseen_after never presented and $same_after the same as the one before"
    # As in the run without a pause: only frames late because the host was busy go unseen,
    # at most two for each late one presented.
    [ "$unseen_after" -le $((2 * (late_after - unseen_after))) ] ||
      fail "$unseen_after frames after the resumes never presented, more than $late_after late frames explain"
    [ $((repeated + unseen)) -le $((2 * late)) ] ||
      fail "$repeated repeated and $unseen unseen frames, more than $late late presents explain"
    echo "PASS ($presented presented, $repeated repeated, $unseen unseen, $late late; in the $frames_after frames after each of 3 resumes $unseen_after never presented and $same_after unchanged by the window's count, $lost_after not drawn by the watcher's, $late_after late)"
    ;;
esac
