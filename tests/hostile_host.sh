#!/usr/bin/env bash
# hostile_host.sh HEADLESS CASE
# Faults of the host around vecballs-headless (and modplay beside it): capture paths that
# cannot be written, a full disk and a file-size limit, devices, FIFOs, standard output and
# symbolic links as capture paths, links planted where temporaries go, signals in the middle
# of each kind of capture, bad BLASTER settings, an endless input line. Each must end with a
# clear message and the right status, and leave nothing half-written under the name of a
# finished file. Device nodes are made in the test's own folder, or reached through links to
# /dev/null and /dev/full, which are only written to.
set -uo pipefail

headless=$1
case_name=$2
modplay=$(dirname "$headless")/modplay
module=$(dirname "$headless")/vecballs.MOD
work=$(mktemp -d "${TMPDIR:-/tmp}/vecballs-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "hostile $case_name: $*" >&2
  echo "--- stdout" >&2
  head -c 2000 out.txt >&2
  echo "--- stderr" >&2
  head -c 2000 err.txt >&2
  exit 1
}

# run ARGS...: the program with its output in out.txt and err.txt; sets $status.
run() {
  "$headless" "$@" >out.txt 2>err.txt
  status=$?
}

expect() {  # expect STATUS [STDERR-PATTERN]
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
  [ -z "${2:-}" ] || grep -Eq -- "$2" err.txt || fail "standard error does not say /$2/"
}

absent() {  # absent FILE...: neither a file nor a dangling link of that name is left
  for f in "$@"; do
    [[ ! -e $f && ! -L $f ]] || fail "$f was left behind"
  done
}

nothing_else_left() {  # nothing_else_left [FILE...]: only these and the run's own output
  local left
  left=$(find . -mindepth 1 -maxdepth 1 -printf '%P\n' | grep -vxF -e out.txt -e err.txt "${@/#/-e}" || true)
  [ -z "$left" ] || fail "left behind: $left"
}

have_ffmpeg() {
  command -v ffmpeg >/dev/null || {
    echo "hostile $case_name: no ffmpeg, skipped"
    exit 77
  }
}

# is_wav FILE: a complete WAV file whose header sizes match its length.
is_wav() {
  local size riff data
  size=$(stat -c %s "$1")
  [ "$(head -c 4 "$1")" = RIFF ] || return 1
  riff=$(od -An -t u4 -j 4 -N 4 "$1" | tr -d ' ')
  data=$(od -An -t u4 -j 40 -N 4 "$1" | tr -d ' ')
  [ "$riff" -eq $((size - 8)) ] && [ "$data" -ge $((size - 45)) ] && [ "$data" -le $((size - 44)) ]
}

# is_stream_wav FILE: a WAV file as a stream gets it, its lengths left open, with sound.
is_stream_wav() {
  [ "$(head -c 4 "$1")" = RIFF ] && [ "$(od -An -t x1 -j 40 -N 4 "$1" | tr -d ' ')" = ffffffff ] &&
    [ "$(stat -c %s "$1")" -ge 10000 ]
}

# is_png FILE: a PNG file that ends with its IEND chunk.
is_png() {
  [ "$(head -c 8 "$1" | od -An -t x1 | tr -d ' ')" = 89504e470d0a1a0a ] &&
    [ "$(tail -c 12 "$1" | od -An -t x1 | tr -d ' ')" = 0000000049454e44ae426082 ]
}

# interrupt SIGNAL TEST -- COMMAND...: starts the command with its output in out.txt and
# err.txt (its input from $input, else /dev/null), sends SIGNAL once `eval TEST` holds
# (within 60 s), and sets $status.
interrupt() {
  local signal=$1 test=$2
  shift 3
  # A background command of a script starts with SIGINT ignored, which the program keeps:
  # the interrupt gets it back.
  env --default-signal=INT "$@" <"${input:-/dev/null}" >out.txt 2>err.txt &
  local pid=$! waited=0
  until eval "$test"; do
    kill -0 "$pid" 2>/dev/null || fail "ended before the signal"
    [ "$waited" -lt 600 ] || { kill -KILL "$pid"; fail "the moment for the signal never came"; }
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "-$signal" "$pid"
  wait "$pid"
  status=$?
}

# wait_until TEST: waits until `eval TEST` holds (within 60 s) while the process $pid runs.
wait_until() {
  local waited=0
  until eval "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "ended before $1"
    [ "$waited" -lt 600 ] || { kill -KILL "$pid"; fail "$1 never came"; }
    sleep 0.1
    waited=$((waited + 1))
  done
}

# grown PATTERN BYTES: a file matching the glob PATTERN (hidden temporaries too) has BYTES.
grown() {
  local f
  for f in $1; do
    [ -f "$f" ] && [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
  done
  return 1
}

# waiting_for_a_reader PID: the process waits in the open of a FIFO (where the kernel says
# so; else after 2 s).
waiting_for_a_reader() {
  [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = wait_for_partner ] || [ "$waited" -ge 20 ]
}

have_modplay() {
  [[ -x $modplay && -f $module ]] || {
    echo "hostile $case_name: no modplay beside the program, skipped"
    exit 77
  }
}

skip() {
  echo "hostile $case_name: $1, skipped"
  exit 77
}

# other_user_or_skip: as root, a second user (nobody) to run commands as, by as_other.
other_user_or_skip() {
  [ "$(id -u)" -eq 0 ] || skip "needs root to act as another user"
  other=$(id -u nobody 2>/dev/null) || skip "no user nobody"
  command -v setpriv >/dev/null || skip "no setpriv"
  other_ids=(--reuid="$other" --regid="$(id -g nobody)" --clear-groups)
  command -v perl >/dev/null || skip "no perl"
}
as_other() {
  setpriv "${other_ids[@]}" "$@"
}

closing="keep your palette cycling"
quiet=(--answers n --blaster none --key 20:esc --limit 60)
music=(--answers 'n\ny\n7' --blaster "A220 I7 D1 T4" --key 20:esc --limit 60)

case $case_name in
  shot_parent_is_a_file)
    touch f
    run "${quiet[@]}" --shot 2:f/x.png
    expect 1 "cannot write f/x.png"
    ;;
  shot_full_disk)
    # Through the link into the device, which stays as it was.
    ln -s /dev/full x.png
    run "${quiet[@]}" --shot 2:x.png
    expect 1 "^vecballs-headless: cannot write x.png: No space left on device"
    [ "$(readlink x.png)" = /dev/full ] || fail "the link x.png was replaced"
    nothing_else_left x.png
    ;;
  shot_through_link)
    mkdir real
    ln -s real/y.png x.png
    run "${quiet[@]}" --shot 2:x.png
    expect 0
    [ -L x.png ] || fail "the link x.png was replaced"
    is_png real/y.png || fail "real/y.png is not a complete picture"
    [ "$(ls -A real)" = y.png ] || fail "left in real: $(ls -A real)"
    nothing_else_left x.png real
    ;;
  shot_size_limit)
    # 1 KB: the pictures of the show are larger.
    (ulimit -f 1 && exec "$headless" "${quiet[@]}" --shot 12:x.png >out.txt 2>err.txt)
    status=$?
    expect 1 "cannot write x.png"
    ! grep -q "no frame was shown" err.txt || fail "the failed shot is reported as never taken"
    absent x.png
    ;;
  shots_folder_is_a_file)
    touch d
    run "${quiet[@]}" --shots d
    expect 1 "cannot create d"
    ;;
  shots_size_limit)
    # The dark frames of the intro fit in 2 KB; the first larger one fails and is removed.
    (ulimit -f 2 && exec "$headless" "${quiet[@]}" --shots d >out.txt 2>err.txt)
    status=$?
    expect 1 "cannot write d/[0-9]{6}\.png: File too large"
    absent "$(grep -Eo 'd/[0-9]{6}\.png' err.txt | head -n 1)"
    [ -s d/000001.png ] || fail "the frames before the failure are gone"
    ;;
  wav_parent_is_a_file)
    touch f
    run "${music[@]}" --wav f/x.wav
    expect 1 "^vecballs-headless: cannot write f/x.wav: Not a directory"
    nothing_else_left f
    ;;
  wav_full_disk)
    # Written through the link, and the first failed write ends the run.
    ln -s /dev/full x.wav
    run "${music[@]}" --wav x.wav
    expect 1 "^vecballs-headless: cannot write x.wav: No space left on device"
    [ "$(readlink x.wav)" = /dev/full ] || fail "the link x.wav was replaced"
    ! grep -q "$closing" out.txt || fail "the run went on after the failed write"
    nothing_else_left x.wav
    ;;
  wav_size_limit)
    # A recording from an earlier run stays as it was.
    echo earlier >x.wav
    (ulimit -f 100 && exec "$headless" "${music[@]}" --wav x.wav >out.txt 2>err.txt)
    status=$?
    expect 1 "cannot write x.wav: File too large"
    [ "$(cat x.wav)" = earlier ] || fail "the earlier x.wav was overwritten"
    ! grep -q "$closing" out.txt || fail "the run went on after the failed write"
    nothing_else_left x.wav
    ;;
  wav_null_device)
    ln -s /dev/null x.wav
    run "${music[@]}" --wav x.wav
    expect 0
    [ "$(readlink x.wav)" = /dev/null ] || fail "the link x.wav was replaced"
    nothing_else_left x.wav
    ;;
  wav_device_node)
    # A character device of the test's own (the null device's numbers), where permitted.
    mknod n c 1 3 2>/dev/null || {
      echo "hostile $case_name: mknod is not permitted here, skipped"
      exit 77
    }
    run "${music[@]}" --wav n
    expect 0
    [ -c n ] || fail "the device n was replaced"
    nothing_else_left n
    ;;
  wav_fifo)
    mkfifo x.wav
    cat x.wav >got.wav &
    reader=$!
    run "${music[@]}" --wav x.wav
    wait "$reader"
    expect 0
    [ -p x.wav ] || fail "the FIFO x.wav was replaced"
    [ "$(head -c 4 got.wav)" = RIFF ] || fail "the FIFO's reader got no WAV header"
    [ "$(stat -c %s got.wav)" -ge 100000 ] || fail "the FIFO's reader got little sound"
    nothing_else_left x.wav got.wav
    ;;
  wav_standard_output)
    # The sound has standard output to itself: the program's text goes to standard error.
    "$headless" "${music[@]}" --wav - >got.wav 2>err.txt
    status=$?
    expect 0 "20MHz"
    [ "$(head -c 4 got.wav)" = RIFF ] || fail "standard output holds no WAV header"
    [ "$(stat -c %s got.wav)" -ge 100000 ] || fail "standard output got little sound"
    nothing_else_left got.wav
    ;;
  wav_standard_output_full)
    "$headless" "${music[@]}" --wav - >/dev/full 2>err.txt
    status=$?
    expect 1 "^vecballs-headless: cannot write standard output: No space left on device"
    nothing_else_left
    ;;
  standard_output_full)
    "$headless" "${quiet[@]}" -- bps >/dev/full 2>err.txt
    status=$?
    expect 1 "^vecballs-headless: cannot write standard output: No space left on device"
    ;;
  wav_through_link)
    # The link stays; its target is replaced in its own folder, with its permissions.
    mkdir real
    echo earlier >real/t.wav
    chmod 640 real/t.wav
    mkdir x
    ln -s ../real/t.wav x/l.wav
    ln -s x/l.wav x.wav
    run "${music[@]}" --wav x.wav
    expect 0
    [ "$(readlink x.wav)" = x/l.wav ] || fail "the link x.wav was replaced"
    [ "$(readlink x/l.wav)" = ../real/t.wav ] || fail "the link x/l.wav was replaced"
    is_wav real/t.wav || fail "real/t.wav is not a complete WAV file"
    [ "$(stat -c %a real/t.wav)" = 640 ] || fail "real/t.wav lost its permissions"
    [ "$(ls -A real)" = t.wav ] || fail "left in real: $(ls -A real)"
    nothing_else_left x.wav real x
    ;;
  wav_planted_links)
    # Links planted under the names a temporary once had are neither followed nor removed.
    echo victim >victim
    for name in x.wav.part .x.wav.part .x.wav.tmp; do ln -s victim "$name"; done
    chmod 604 victim
    run "${music[@]}" --wav x.wav
    expect 0
    [ "$(cat victim)" = victim ] || fail "the planted link's target was overwritten"
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    [ "$(stat -c %a x.wav)" = "$(printf '%o' $((0666 & ~0$(umask))))" ] ||
      fail "a new x.wav has the permissions $(stat -c %a x.wav)"
    nothing_else_left victim x.wav x.wav.part .x.wav.part .x.wav.tmp
    ;;
  wav_keeps_permissions)
    echo earlier >x.wav
    chmod 604 x.wav
    run "${music[@]}" --wav x.wav
    expect 0
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    [ "$(stat -c %a x.wav)" = 604 ] || fail "x.wav has the permissions $(stat -c %a x.wav)"
    nothing_else_left x.wav
    ;;
  wav_is_a_folder)
    mkdir x.wav
    run "${music[@]}" --wav x.wav
    expect 1 "^vecballs-headless: cannot write x.wav: it is a folder"
    [ -z "$(ls -A x.wav)" ] || fail "something was written into the folder"
    nothing_else_left x.wav
    ;;
  wav_interrupted)
    # What was played up to the signal is a complete WAV file; nothing else is left.
    interrupt INT 'grown ".x.wav.*" 100000' -- "$headless" "${music[@]/20:esc/1500:esc}" \
      --limit 1800 --wav x.wav
    expect 130 "^vecballs-headless: interrupted; x.wav holds the sound up to here$"
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    [ "$(stat -c %s x.wav)" -ge 100044 ] || fail "x.wav lost the sound before the signal"
    nothing_else_left x.wav
    ;;
  interrupted_at_the_first_question)
    # Standard input stays open and silent: the program waits in its first line input.
    mkfifo in
    sleep 60 >in &
    writer=$!
    input=in interrupt TERM 'grep -q 20MHz out.txt' -- "$headless" --blaster none --wav x.wav \
      --shot 5:x.png
    kill "$writer" 2>/dev/null
    expect 143 "^vecballs-headless: interrupted; x.png not written; x.wav holds the sound up to here$"
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    nothing_else_left in x.wav
    ;;
  shots_interrupted)
    # shellcheck disable=SC2016  # the condition is evaluated by interrupt, at each look
    interrupt HUP '[ -f early.png ] && [ "$(ls d | wc -l)" -ge 100 ]' -- "$headless" \
      "${quiet[@]}" --key 1500:esc --limit 1800 --shots d --shot 1:early.png --shot 1700:late.png
    expect 129 "^vecballs-headless: interrupted; late.png not written; d holds [0-9]+ complete frames$"
    n=$(grep -Eo '[0-9]+ complete frames' err.txt | grep -Eo '^[0-9]+')
    held=$(find d -mindepth 1 -maxdepth 1 | wc -l)
    [ "$held" -eq "$n" ] || fail "d holds $held files, not $n"
    for f in d/* early.png; do is_png "$f" || fail "$f is not a complete picture"; done
    nothing_else_left d early.png
    ;;
  video_interrupted)
    have_ffmpeg
    interrupt INT 'grown ".x.mp4.*.video.mp4" 10000' -- "$headless" \
      "${music[@]/20:esc/1500:esc}" --limit 1800 --video x.mp4
    expect 130 "^vecballs-headless: interrupted; x.mp4 not written$"
    nothing_else_left
    ;;
  video_encoder_stuck_interrupted)
    # An ffmpeg that takes no frame: the pipe fills and the write waits; one signal ends it,
    # and the program stops its encoder. The stand-in writes its own pid (other runs of this
    # case beside this one have a sleep 600 of their own).
    mkdir bin
    # shellcheck disable=SC2016  # $$ and $0 are the stand-in's own
    printf '#!/bin/sh\necho $$ >"$0.pid"\nexec sleep 600\n' >bin/ffmpeg
    chmod +x bin/ffmpeg
    PATH=$PWD/bin:$PATH interrupt TERM '[ -s bin/ffmpeg.pid ]' -- "$headless" \
      "${music[@]/20:esc/1500:esc}" --limit 1800 --video x.mp4
    encoder=$(cat bin/ffmpeg.pid)
    if [ "$(ps -o args= -p "$encoder")" = "sleep 600" ]; then
      kill "$encoder"
      fail "the encoder was left running"
    fi
    expect 143 "^vecballs-headless: interrupted; x.mp4 not written$"
    nothing_else_left bin
    ;;
  wav_fifo_without_reader_interrupted)
    # Opening a FIFO waits for its reader; a signal ends the wait.
    mkfifo x.wav
    interrupt INT 'waiting_for_a_reader $!' -- "$headless" \
      "${music[@]}" --wav x.wav
    expect 130 "^vecballs-headless: interrupted; x.wav not written$"
    [ -p x.wav ] || fail "the FIFO x.wav was replaced"
    nothing_else_left x.wav
    ;;
  modplay_interrupted)
    have_modplay
    interrupt INT 'grown ".x.wav.*" 100000' -- "$modplay" "$module" --seconds 100000 --out x.wav
    expect 130 "^modplay: interrupted; x.wav holds the sound up to here$"
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    nothing_else_left x.wav
    ;;
  modplay_fifo_without_reader_interrupted)
    have_modplay
    mkfifo x.wav
    interrupt TERM 'waiting_for_a_reader $!' -- "$modplay" "$module" \
      --seconds 5 --out x.wav
    expect 143 "^modplay: interrupted; x.wav not written$"
    [ -p x.wav ] || fail "the FIFO x.wav was replaced"
    nothing_else_left x.wav
    ;;
  modplay_full_disk)
    have_modplay
    ln -s /dev/full x.wav
    "$modplay" "$module" --seconds 5 --out x.wav >out.txt 2>err.txt
    status=$?
    expect 4 "^modplay: cannot write x.wav: No space left on device"
    [ "$(readlink x.wav)" = /dev/full ] || fail "the link x.wav was replaced"
    nothing_else_left x.wav
    ;;
  modplay_trace_full)
    have_modplay
    "$modplay" "$module" --seconds 5 --trace --out x.wav >/dev/full 2>err.txt
    status=$?
    expect 1 "^modplay: cannot write standard output"
    ;;
  modplay_seconds_beyond_wav)
    have_modplay
    for card in "A220 I7 D1 T4:stereo" "A220 I7 D1 T1:mono"; do
      BLASTER=${card%:*} "$modplay" "$module" --seconds 1000000000 --out x.wav >out.txt 2>err.txt
      status=$?
      expect 2 "^modplay: --seconds 1000000000 is more than a WAV file holds: at most [0-9]+ seconds at 8000 Hz ${card#*:}$"
    done
    nothing_else_left
    ;;
  modplay_many_channels)
    have_modplay
    for signature in 6CHN 8CHN 16CH 32CH CD81 OKTA FLT8 M.K.; do
      cp "$module" m.mod
      printf '%s' "$signature" | dd of=m.mod bs=1 seek=1080 conv=notrunc status=none
      "$modplay" m.mod --seconds 1 --out x.wav >out.txt 2>err.txt
      status=$?
      if [ "$signature" = M.K. ]; then
        expect 0 "bytes played"
        ! grep -q warning err.txt || fail "a warning for a four-channel module"
      else
        expect 0 "^modplay: warning: m.mod has the signature \"$signature\" of a module with more than four channels; only four-channel modules play correctly$"
        [ "$(grep -c warning err.txt)" -eq 1 ] || fail "not one warning for $signature"
      fi
    done
    ;;
  terminal_echo)
    # On a terminal (a pseudo-terminal of script(1)) the terminal echoes what is typed: the
    # program adds no second copy. Answers from --answers are echoed by the program, their
    # control bytes shown as ^X.
    command -v script >/dev/null || {
      echo "hostile $case_name: no script(1), skipped"
      exit 77
    }
    printf 'nope\n' | script -qec "$headless --blaster none --key 20:esc --limit 60" /dev/null \
      >out.txt 2>err.txt
    status=$?
    expect 0
    shown=$(grep -o nope out.txt | wc -l)
    [ "$shown" -eq 1 ] || fail "the typed answer is shown $shown times"
    printf 'n\001\033[2J' >answer.txt
    # shellcheck disable=SC2016  # the answer is read when typed.sh runs
    printf '%s\n' '#!/bin/sh' "exec \"$headless\" --blaster none --key 20:esc --limit 60 \\" \
      '  --answers "$(cat answer.txt)"' >typed.sh
    script -qec "sh ./typed.sh" /dev/null </dev/null >out.txt 2>err.txt
    status=$?
    expect 0
    grep -qF '? n^A^[[2J' out.txt || fail "the control bytes of the answer are not shown as ^X"
    ! grep -q $'\x1b\[2J' out.txt || fail "an escape sequence of the answer reached the terminal"
    ;;
  card_undrivable)
    # The modelled PC keeps what such a card did (no music); the front end says why, once.
    for setting in "A220 I7 D0 T4:DMA channel 0" "A220 I5 D3 T3:DMA channel 3" \
                   "A220 I9 D1 T4:interrupt line 9" "A220 I10 D1 T1:interrupt line 10"; do
      run --answers 'n\ny\n7' --key 20:esc --limit 60 --blaster "${setting%:*}"
      expect 0 "^vecballs-headless: warning: the card is set to ${setting#*:} .*the music stops"
      [ "$(grep -c warning err.txt)" -eq 1 ] || fail "not one warning for ${setting%:*}"
    done
    run "${music[@]}"
    ! grep -q warning err.txt || fail "a warning for the default card"
    ;;
  blaster_malformed)
    for setting in "" A2Z0 A221 I99 T9 D9 "A220 I7 D1 T4 Z" "A220 I7 D1 T4 7"; do
      run --answers n --limit 5 --blaster "$setting"
      expect 2 "BLASTER setting"
      [ ! -s out.txt ] || fail "the program started with --blaster \"$setting\""
    done
    ;;
  blaster_environment_malformed)
    for setting in "" A2 I1 "A220  I7 D1 T99"; do
      BLASTER=$setting run --answers n --limit 5
      expect 2 "BLASTER setting"
      [ ! -s out.txt ] || fail "the program started with BLASTER=\"$setting\""
    done
    ;;
  video_ffmpeg_missing)
    PATH=/nonexistent run "${quiet[@]}" --video x.mp4
    expect 2 "--video needs the ffmpeg program"
    [ ! -s out.txt ] || fail "the program started without ffmpeg"
    nothing_else_left
    ;;
  video_parent_is_a_file)
    have_ffmpeg
    touch f
    run "${quiet[@]}" --video f/x.mp4
    expect 1 "cannot write f/x.mp4"
    nothing_else_left f
    ;;
  video_size_limit)
    have_ffmpeg
    (ulimit -f 200 && exec "$headless" "${music[@]}" --video x.mp4 >out.txt 2>err.txt)
    status=$?
    expect 1 "x.mp4 not written"
    nothing_else_left
    ;;
  endless_input_line)
    # 100 MB without a line end as the first answer: kept to a DOS line, not in memory whole.
    # The peak is held against the same run with a one-byte answer, so a build's own size
    # (a sanitizer's shadow memory) does not count; the whole line would add 100 MB.
    peak_with_input() {  # command producing the input; prints the program's peak in kB
      "$@" | "$headless" --blaster none --key 20:esc --limit 60 >out.txt 2>err.txt &
      local pid=$! hwm=0 h
      while kill -0 "$pid" 2>/dev/null; do
        h=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$h" ] && hwm=$h
        sleep 0.05
      done
      wait "$pid"
      local status=$?
      [ "$status" -eq 0 ] || { echo "exit status $status, expected 0" >&2; return 1; }
      echo "$hwm"
    }
    base=$(peak_with_input printf 'n') || fail "the run with a one-byte answer failed"
    hwm=$(peak_with_input head -c 100000000 /dev/zero) || fail "the run with the long line failed"
    echo "hostile $case_name: peak resident memory $hwm kB, against $base kB for one byte"
    [ "$hwm" -lt $((base + 32768)) ] ||
      fail "peak resident memory $hwm kB for one input line, against $base kB for one byte"
    ;;
  protected_links)
    # Another user's link in a folder anyone may write to (sticky, as /tmp is) is not
    # followed, as the kernel's protection for such links would have it; the user's own
    # link is. Run as root: the links are given to nobody.
    [ "$(id -u)" -eq 0 ] || {
      echo "hostile $case_name: needs root to give a link to another user, skipped"
      exit 77
    }
    mkdir private
    echo secret >private/secret
    mkdir -m 1777 pub
    for name in show.wav show.png show.mp4 tune.wav; do
      ln -s ../private/secret "pub/$name"
      chown -h nobody "pub/$name"
    done
    ln -s ../private pub/folder
    chown -h nobody pub/folder
    ln -s ../private/mine.wav pub/mine.wav
    checks=("--wav pub/show.wav:pub/show.wav" "--wav pub/folder/secret:pub/folder"
            "--shot 2:pub/show.png:pub/show.png")
    command -v ffmpeg >/dev/null && checks+=("--video pub/show.mp4:pub/show.mp4")
    for check in "${checks[@]}"; do
      link=${check##*:}
      read -ra option <<<"${check%:*}"
      run "${music[@]}" "${option[@]}"
      expect 1 "cannot write .*: $link is another user's link in the shared folder pub; not followed$"
      [ "$(cat private/secret)" = secret ] || fail "${option[*]} replaced the link's target"
    done
    if [ -x "$modplay" ] && [ -f "$module" ]; then
      "$modplay" "$module" --seconds 1 --out pub/tune.wav >out.txt 2>err.txt
      status=$?
      expect 4 "pub/tune.wav is another user's link in the shared folder pub; not followed$"
      [ "$(cat private/secret)" = secret ] || fail "modplay replaced the link's target"
    fi
    run "${music[@]}" --wav pub/mine.wav
    expect 0
    is_wav private/mine.wav || fail "the user's own link was not followed"
    [ "$(ls -A private)" = "$(printf 'mine.wav\nsecret')" ] || fail "left in private: $(ls -A private)"
    ;;
  replace_refused)
    # A file the user could not open for writing is not replaced behind its back: a
    # read-only one, and (where the test may make one) another user's.
    echo earlier >ro.wav
    chmod 444 ro.wav
    run "${music[@]}" --wav ro.wav
    expect 1 "^vecballs-headless: cannot write ro.wav: it is read-only$"
    [ "$(cat ro.wav)" = earlier ] || fail "the read-only ro.wav was replaced"
    if [ "$(id -u)" -eq 0 ]; then
      echo earlier >theirs.wav
      chown nobody theirs.wav
      run "${music[@]}" --wav theirs.wav
      expect 1 "^vecballs-headless: cannot write theirs.wav: it belongs to another user$"
      [ "$(cat theirs.wav)" = earlier ] || fail "another user's theirs.wav was replaced"
    fi
    nothing_else_left ro.wav theirs.wav
    ;;
  closed_standard_descriptors)
    # With a standard descriptor closed, no output file takes its place: what the program
    # says goes nowhere, not into the file.
    for close in '>&-' '2>&-' '>&- 2>&-' '<&-'; do
      eval "\"\$headless\" \"\${music[@]}\" --wav x.wav --shot 2:x.png $close"
      status=$?
      expect 0
      is_wav x.wav || fail "x.wav is not a complete WAV file ($close)"
      ! grep -aq 20MHz x.wav || fail "the program's text went into x.wav ($close)"
      is_png x.png || fail "x.png is not a complete picture ($close)"
    done
    if [ -x "$modplay" ] && [ -f "$module" ]; then
      "$modplay" "$module" --seconds 1 --out x.wav 2>&-
      status=$?
      expect 0
      is_wav x.wav || fail "modplay's x.wav is not a complete WAV file"
      ! grep -aq "bytes played" x.wav || fail "modplay's message went into x.wav"
    fi
    nothing_else_left x.wav x.png
    ;;
  video_segmenting_container)
    # Containers that write more files than the one named are refused before anything is
    # written; files of that kind already in the folder stay as they were.
    echo theirs >init-stream0.m4s
    for name in x.mpd x.m3u8 x.M3U8; do
      run "${quiet[@]}" --video "$name"
      expect 2 "^vecballs-headless: --video writes one file: $name"
      [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line for $name"
      [ ! -s out.txt ] || fail "the program started with --video $name"
    done
    [ "$(cat init-stream0.m4s)" = theirs ] || fail "init-stream0.m4s was overwritten"
    nothing_else_left init-stream0.m4s
    ;;
  nohup_hangup_ignored)
    # A hangup ignored at start (as nohup leaves it) stays ignored; an interrupt still ends
    # the run with the sound so far.
    env --default-signal=INT --ignore-signal=HUP "$headless" "${music[@]/20:esc/1500:esc}" \
      --limit 1800 --wav x.wav </dev/null >out.txt 2>err.txt &
    pid=$!
    wait_until 'grown ".x.wav.*" 100000'
    kill -HUP "$pid"
    wait_until 'grown ".x.wav.*" 300000'
    kill -INT "$pid"
    wait "$pid"
    status=$?
    expect 130 "^vecballs-headless: interrupted; x.wav holds the sound up to here$"
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    nothing_else_left x.wav
    ;;
  video_signal_during_mux)
    # A signal while ffmpeg puts picture and sound together: to the process alone, and to
    # its whole group (as Ctrl+C sends it). The helper waits for the test's go.
    have_ffmpeg
    mkdir bin
    printf '#!/bin/sh\ncase "$*" in *" -map "*) touch "%s/muxing"; while [ ! -f "%s/go" ]; do sleep 0.05; done ;; esac\nexec "%s" "$@"\n' \
      "$PWD" "$PWD" "$(command -v ffmpeg)" >bin/ffmpeg
    chmod +x bin/ffmpeg
    for how in TERM:process:143 INT:group:130; do
      rm -f muxing go
      IFS=: read -r signal whom want <<<"$how"
      PATH=$PWD/bin:$PATH setsid env --default-signal=INT "$headless" "${music[@]}" --video x.mp4 \
        </dev/null >out.txt 2>err.txt &
      pid=$!
      wait_until '[ -f muxing ]'
      if [ "$whom" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
      touch go
      wait "$pid"
      status=$?
      expect "$want" "^vecballs-headless: interrupted; x.mp4 not written$"
      nothing_else_left bin muxing go
    done
    ;;
  video_encoder_stopped_interrupted)
    # An ffmpeg that is stopped takes no SIGTERM: after a bounded wait it is killed.
    have_ffmpeg
    mkdir bin
    printf '#!/bin/sh\ncase "$*" in *" -map "*) ;; *) echo $$ >"%s/encoder.pid"; kill -STOP $$ ;; esac\nexec "%s" "$@"\n' \
      "$PWD" "$(command -v ffmpeg)" >bin/ffmpeg
    chmod +x bin/ffmpeg
    stopped() {
      [ -f encoder.pid ] && grep -q '^State:.*T' "/proc/$(cat encoder.pid)/status" 2>/dev/null
    }
    # Should the program wait for ever, the encoder is let go after two minutes.
    (sleep 120; [ -f encoder.pid ] && kill -CONT "$(cat encoder.pid)") </dev/null >/dev/null 2>&1 &
    guard=$!
    PATH=$PWD/bin:$PATH interrupt TERM stopped -- "$headless" "${music[@]/20:esc/1500:esc}" \
      --limit 1800 --video x.mp4
    # shellcheck disable=SC2046  # one word for each process id
    kill $(ps -o pid= --ppid "$guard") "$guard" 2>/dev/null
    kill -KILL "$(cat encoder.pid)" 2>/dev/null
    expect 143 "^vecballs-headless: ffmpeg did not end within [0-9]+ s of SIGTERM: killed$"
    grep -q "^vecballs-headless: interrupted; x.mp4 not written$" err.txt ||
      fail "the video is not said to be lost"
    nothing_else_left bin encoder.pid
    ;;
  fifo_without_reader_interrupted)
    # Opening a FIFO waits for its reader; a signal ends the wait, for every kind of output.
    have_video=
    if command -v ffmpeg >/dev/null; then have_video=1; fi
    mkfifo x.png x.mp4
    mkdir d
    mkfifo d/000001.png
    for check in "--shot 1:x.png:x.png not written" "--shots d:d holds 0 complete frames" \
                 ${have_video:+"--video x.mp4:x.mp4 not written"}; do
      read -ra option <<<"${check%:*}"
      interrupt INT 'waiting_for_a_reader $!' -- "$headless" "${music[@]}" "${option[@]}"
      expect 130 "^vecballs-headless: interrupted; ${check##*:}$"
    done
    [[ -p x.png && -p x.mp4 && -p d/000001.png ]] || fail "a FIFO was replaced"
    nothing_else_left x.png x.mp4 d
    ;;
  modplay_broken_pipe)
    # The trace's reader is gone (a pipe whose reader closed it): the play ends as for any
    # signal, the WAV file complete. Where SIGPIPE was ignored at start it stays so, and the
    # failed write says what happened.
    have_modplay
    mkfifo p
    (exec 3<p) &
    exec 4>p
    wait
    "$modplay" "$module" --seconds 600 --trace --out x.wav >&4 2>err.txt
    status=$?
    exec 4>&-
    if [ $((0x$(awk '/^SigIgn:/ {print $2}' /proc/$$/status) >> 12 & 1)) -eq 1 ]; then
      expect 1 "^modplay: cannot write standard output: Broken pipe$"
    else
      expect 141 "^modplay: interrupted; x.wav holds the sound up to here$"
    fi
    is_wav x.wav || fail "x.wav is not a complete WAV file"
    nothing_else_left x.wav p
    ;;
  video_url_like_folder)
    # A folder whose name ffmpeg would take for a protocol: the files are still files.
    have_ffmpeg
    mkdir -p 'tcp:/127.0.0.1:9' 'pipe:'
    for name in 'tcp://127.0.0.1:9/x.mp4' 'pipe:/x.mp4'; do
      run "${music[@]}" --video "$name"
      expect 0
      [ -s "$name" ] || fail "$name was not written"
      [ "$(ls -A "$(dirname "$name")")" = x.mp4 ] || fail "left beside $name"
    done
    ;;
  long_names)
    # A name as long as a folder's entry may be: the temporaries fit beside it.
    long=$(printf 'n%.0s' $(seq 251))
    run "${music[@]}" --wav "$long.wav" --shot "2:$long.png"
    expect 0
    is_wav "$long.wav" || fail "the long-named WAV file is not complete"
    is_png "$long.png" || fail "the long-named picture is not complete"
    if command -v ffmpeg >/dev/null; then
      run "${music[@]}" --video "$long.mp4"
      expect 0
      [ -s "$long.mp4" ] || fail "the long-named video was not written"
    fi
    nothing_else_left "$long.wav" "$long.png" "$long.mp4"
    ;;
  conflicting_outputs)
    # Two outputs aimed at one file or stream are refused before the run starts.
    touch x.wav
    ln -s x.wav l.wav
    for options in "--wav - --hash" "--wav - --shot 5:-" "--wav x.wav --shot 3:x.wav" \
                   "--shot 2:a.png --shot 3:./a.png" "--wav l.wav --shot 3:x.wav" \
                   "--video x.mp4 --wav ./x.mp4" "--shot 5:- --hash"; do
      read -ra option <<<"$options"
      run "${quiet[@]}" "${option[@]}"
      expect 2 "^vecballs-headless: .* are one (file|stream): .*\(see vecballs-headless --help\)$"
      [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line for $options"
      [ ! -s out.txt ] || fail "the program started with $options"
    done
    [ ! -s x.wav ] || fail "x.wav was written"
    nothing_else_left x.wav l.wav
    ;;
  blaster_control_bytes)
    # A setting's control bytes are shown as ^X, not sent to the terminal.
    BLASTER=$'A220 I7 \x01\x1b[2J' run --answers n --limit 5
    expect 2 'BLASTER setting "\^A\^\[\[2J"'
    ! grep -q $'[\x01\x1b]' err.txt || fail "a control byte of the setting reached standard error"
    run --answers n --limit 5 --blaster $'A220 \x7f'
    expect 2 'BLASTER setting "\^\?"'
    ;;
  # --- Outputs opened without a race, streams as streams, and the smaller edges of the
  # front ends and modplay: each case below failed before its mend.
  link_race)
    # Another user flips a name in a folder anyone may write to between nothing and a link
    # to root's FIFO, as fast as it can, while root writes there again and again: whatever
    # the name is at each moment, nothing reaches the FIFO through the link.
    have_modplay
    other_user_or_skip
    chmod 755 .
    mkdir -m 700 private
    mkfifo private/fifo
    mkdir -m 1777 pub
    as_other sh -c 'touch pub/probe && rm pub/probe' 2>/dev/null ||
      skip "the other user cannot write into the test's folder"
    # A reader that never sees the end, so that a write into the FIFO never waits.
    exec 3<>private/fifo
    cat <&3 >got &
    reader=$!
    # Started as the command itself, so that $! is the flipper; it gives up after two
    # minutes should it outlive the test.
    # shellcheck disable=SC2016  # perl's variables, not the shell's
    setpriv "${other_ids[@]}" perl -e 'my ($to, $name) = @ARGV; my $end = time + 120;
      for (my $n = 0; ($n & 4095) || time < $end; $n++) { symlink($to, $name); unlink($name) }' \
      "$PWD/private/fifo" pub/x.wav &
    flipper=$!
    trap 'kill "$flipper" "$reader" 2>/dev/null; rm -rf "$work"' EXIT
    refused=0
    for _ in $(seq 200); do
      "$modplay" "$module" --seconds 0.05 --out pub/x.wav >out.txt 2>err.txt
      status=$?
      if [ "$status" -eq 4 ]; then
        expect 4 "pub/x.wav is another user's link in the shared folder pub; not followed$"
        refused=$((refused + 1))
      else
        expect 0
      fi
      [[ ! -s got && -p private/fifo ]] ||
        fail "$(stat -c %s got) bytes went into the FIFO through the link"
      rm -f pub/x.wav
    done
    kill "$flipper" "$reader"
    wait "$flipper" "$reader" 2>/dev/null
    echo "hostile $case_name: 200 writes, $refused of them refused at the link"
    ;;
  series_folder_through_links)
    # The folders of --shots and --xray-shots are made along their path as an output's file
    # is reached: another user's link in a shared folder is not followed (root's folders
    # would appear in that user's tree); the user's own link is.
    [ "$(id -u)" -eq 0 ] || skip "needs root to give a link to another user"
    mkdir victim mine
    mkdir -m 1777 pub
    ln -s ../victim pub/theirs
    chown -h nobody pub/theirs
    ln -s ../mine pub/own
    for option in --shots --xray-shots; do
      run --answers n --blaster none --limit 1 "$option" pub/theirs/a/b
      expect 1 "^vecballs-headless: cannot create pub/theirs/a/b: pub/theirs is another user's link in the shared folder pub; not followed$"
      [ -z "$(ls -A victim)" ] || fail "$option made $(ls -A victim) in the other user's folder"
      run --answers n --blaster none --limit 1 "$option" pub/own/a/b
      expect 124
      is_png mine/a/b/000001.png || fail "$option did not follow the user's own link"
      rm -r mine/a
    done
    ;;
  frame_log_fifo_without_reader_interrupted)
    # The window's frame log waits for a FIFO's reader when it opens it; a signal ends the
    # wait as it ends the run, with 128 + the signal.
    window=$(dirname "$headless")/vecballs
    [ -x "$window" ] || skip "no window program beside the program"
    mkfifo x.log
    VECBALLS_FRAME_LOG=x.log SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
      ASAN_OPTIONS=detect_leaks=0 interrupt TERM 'waiting_for_a_reader $!' -- "$window" --answers n
    expect 143 "^vecballs: interrupted; x.log not written$"
    [ -p x.log ] || fail "the FIFO x.log was replaced"
    nothing_else_left x.log
    ;;
  standard_output_by_name)
    # /dev/stdout names standard output's pipe or file: written there in place, as "-" is;
    # a file the shell opened for appending keeps what it held and gets the sound after it.
    have_modplay
    "$headless" "${music[@]}" --wav /dev/stdout 2>err.txt | cat >got.wav
    status=${PIPESTATUS[0]}
    expect 0 "20MHz"
    is_stream_wav got.wav || fail "the pipe behind /dev/stdout got no WAV from vecballs-headless"
    "$modplay" "$module" --seconds 1 --out /dev/stdout 2>err.txt | cat >got.wav
    status=${PIPESTATUS[0]}
    expect 0 "bytes played"
    is_stream_wav got.wav || fail "the pipe behind /dev/stdout got no WAV from modplay"
    echo earlier >log.txt
    inode=$(stat -c %i log.txt)
    "$modplay" "$module" --seconds 1 --out /dev/stdout >>log.txt 2>err.txt
    status=$?
    expect 0 "bytes played"
    [ "$(stat -c %i log.txt)" = "$inode" ] || fail "log.txt was replaced by a new file"
    [ "$(head -n 1 log.txt)" = earlier ] || fail "what log.txt held before is gone"
    [ "$(tail -c +9 log.txt | head -c 4)" = RIFF ] || fail "the sound was not appended to log.txt"
    nothing_else_left got.wav log.txt
    ;;
  modplay_trace_into_the_sound)
    # The trace and a WAV on standard output would mix: refused before anything is played.
    have_modplay
    for out in - /dev/stdout; do
      "$modplay" "$module" --seconds 1 --trace --out "$out" >out.txt 2>err.txt
      status=$?
      expect 2 "^modplay: --out $out and --trace are one stream: standard output \(see modplay --help\)$"
      [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line for --out $out"
      [ ! -s out.txt ] || fail "modplay played with --out $out --trace"
    done
    nothing_else_left
    ;;
  modplay_files_that_are_no_modules)
    # Each is told in one line naming it, before the player's loader is asked (which waits
    # for a FIFO's writer); the next file plays; the first refusal gives the status.
    have_modplay
    mkdir folder
    mkfifo fifo
    : >empty
    echo secret >unreadable
    chmod 000 unreadable
    as=()
    if [ "$(id -u)" -eq 0 ]; then
      if ! other=$(id -u nobody 2>/dev/null) || ! command -v setpriv >/dev/null; then
        skip "root reads any file, and there is no other user to be"
      fi
      as=(setpriv --reuid="$other" --regid="$(id -g nobody)" --clear-groups)
      chmod 755 .
      chmod 644 "$module" 2>/dev/null
    fi
    while IFS='|' read -r file want words; do
      timeout 60 "${as[@]}" "$modplay" "$file" "$module" --seconds 0.5 --out /dev/null \
        >out.txt 2>err.txt
      status=$?
      expect "$want" "^modplay: 0\.5 s, [0-9]+ bytes played$"
      [ "$(head -n 1 err.txt)" = "modplay: $file: $words" ] ||
        fail "$file is told as: $(head -n 1 err.txt)"
      [ "$(wc -l <err.txt)" -eq 2 ] || fail "not one line for $file"
    done <<'TABLE'
missing.mod|1|no such file
folder|2|is a folder, not a module
fifo|2|is a FIFO, not a module file (- plays standard input)
/dev/zero|2|is a device, not a module file
empty|2|is empty, not a module
unreadable|1|cannot be read: Permission denied
TABLE
    # Standard input as "-", the only file: a pipe holds the module.
    "$modplay" - --seconds 0.5 --out x.wav <"$module" >out.txt 2>err.txt
    status=$?
    expect 0 "^modplay: 0\.5 s, [0-9]+ bytes played$"
    is_wav x.wav || fail "the module on standard input did not play"
    "$modplay" - "$module" --seconds 0.5 --out x.wav </dev/null >out.txt 2>err.txt
    status=$?
    expect 2 "^modplay: -: standard input plays only as the only file$"
    rm -f x.wav
    nothing_else_left folder fifo empty unreadable
    ;;
  hash_reader_gone)
    # Standard output's reader gone ends the run at once, with SIGPIPE's status; the program
    # would play on for 1500 virtual seconds.
    "$headless" "${quiet[@]/20:esc/1500:esc}" --limit 1800 --hash 2>err.txt | head -n 1 >out.txt
    status=${PIPESTATUS[0]}
    expect 141 "^vecballs-headless: interrupted$"
    ! grep -q "cannot write standard output" err.txt || fail "the reader gone is told twice"
    ;;
  modplay_trace_line_at_a_time)
    # Played to the sound device, the trace reaches a pipe a line at a time, as it is heard.
    have_modplay
    mkfifo trace
    SDL_AUDIODRIVER=dummy "$modplay" "$module" --seconds 600 --trace >trace 2>err.txt &
    pid=$!
    { read -r first && kill -TERM "$pid" && cat; } <trace >rest.txt
    wait "$pid"
    status=$?
    grep -q "sound device\|without SDL2" err.txt && skip "no sound device to play to"
    expect 143 "^modplay: interrupted$"
    [ "$first" = "801 0 0" ] || fail "the first line is \"$first\""
    # Lines pile up by the block (some 300) where the output is buffered.
    [ "$(wc -l <rest.txt)" -lt 200 ] || fail "the trace came $(wc -l <rest.txt) lines at once"
    ;;
  info_into_a_full_device)
    # --help, --version and the completion not written are a failure, as for any output.
    for program in vecballs-headless vecballs modplay compose glyphart; do
      [ -x "$(dirname "$headless")/$program" ] || continue
      for option in --help --version --bash-completion; do
        "$(dirname "$headless")/$program" "$option" >/dev/full 2>err.txt
        status=$?
        expect 1 "^$program: cannot write standard output: No space left on device$"
      done
    done
    ;;
  refusals_show_control_bytes)
    # A value refused is echoed with its control bytes as ^X: one line, nothing sent to the
    # terminal.
    window=$(dirname "$headless")/vecballs
    while IFS='|' read -r program variable value shown; do
      value=$(printf '%b' "$value")
      case $program in
        headless) command=("$headless" --answers n) ;;
        window) [ -x "$window" ] || continue; command=("$window") ;;
        modplay) have_modplay; command=("$modplay" "$module" --out x.wav) ;;
      esac
      if [[ $variable == --* ]]; then
        "${command[@]}" "$variable" "$value" >out.txt 2>err.txt
      else
        env "$variable=$value" "${command[@]}" >out.txt 2>err.txt
      fi
      status=$?
      expect 2 "$shown"
      [ "$(wc -l <err.txt)" -eq 1 ] || fail "not one line for $program $variable"
      ! grep -q $'[\x01-\x09\x0b-\x1f\x7f]' err.txt || fail "a control byte of $variable reached standard error"
    done <<'TABLE'
headless|--limit|1\nx|not 1\^Jx
headless|--seed|7\033[2J|\^\[\[2J
headless|--key|3:\001|\^A
headless|VECBALLS_MACHINE|a\nb|"a\^Jb"
window|--scale|\n2|"\^J2"
window|VECBALLS_SCALE|\033c|"\^\[c"
modplay|--seconds|1\t2|not 1\^I2
modplay|--machine|x\177|"x\^\?"
TABLE
    nothing_else_left
    ;;
  *)
    echo "hostile_host.sh: unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "hostile $case_name: ok"
