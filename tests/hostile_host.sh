#!/usr/bin/env bash
# hostile_host.sh HEADLESS CASE
# Faults of the host around vecballs-headless: capture paths that cannot be written, a full
# disk and a file-size limit, bad BLASTER settings, options that do not exist, an endless
# input line. Each must end with a clear message and a non-zero status, and leave nothing
# half-written under the name of a finished file.
set -uo pipefail

headless=$1
case_name=$2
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

expect() {  # expect STATUS STDERR-PATTERN
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
  grep -Eq -- "$2" err.txt || fail "standard error does not say /$2/"
}

absent() {  # absent FILE...: neither a file nor a dangling link of that name is left
  for f in "$@"; do
    [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f was left behind"
  done
}

nothing_else_left() {  # nothing_else_left [FILE...]: only these and the run's own output
  local left
  left=$(ls -A | grep -vxF -e out.txt -e err.txt "${@/#/-e}" || true)
  [ -z "$left" ] || fail "left behind: $left"
}

have_ffmpeg() {
  command -v ffmpeg >/dev/null || {
    echo "hostile $case_name: no ffmpeg, skipped"
    exit 77
  }
}

quiet=(--answers n --blaster none --key 20:esc --limit 60)
music=(--answers 'n\ny\n7' --blaster "A220 I7 D1 T4" --key 20:esc --limit 60)

case $case_name in
  shot_parent_is_a_file)
    touch f
    run "${quiet[@]}" --shot 2:f/x.png
    expect 1 "cannot write f/x.png"
    ;;
  shot_full_disk)
    ln -s /dev/full x.png
    run "${quiet[@]}" --shot 2:x.png
    expect 1 "cannot write x.png"
    absent x.png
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
    # The dark frames of the intro fit in 1 KB; the first larger one fails and is removed.
    (ulimit -f 1 && exec "$headless" "${quiet[@]}" --shots d >out.txt 2>err.txt)
    status=$?
    expect 1 "cannot write d/[0-9]{6}\.png: File too large"
    absent "$(grep -Eo 'd/[0-9]{6}\.png' err.txt | head -n 1)"
    [ -s d/000001.png ] || fail "the frames before the failure are gone"
    ;;
  wav_parent_is_a_file)
    touch f
    run "${music[@]}" --wav f/x.wav
    expect 1 "cannot create f/x.wav.part"
    ;;
  wav_full_disk)
    ln -s /dev/full x.wav.part
    run "${music[@]}" --wav x.wav
    expect 1 "cannot write x.wav.part: No space left on device"
    absent x.wav x.wav.part
    ;;
  wav_size_limit)
    # A recording from an earlier run stays as it was.
    echo earlier >x.wav
    (ulimit -f 100 && exec "$headless" "${music[@]}" --wav x.wav >out.txt 2>err.txt)
    status=$?
    expect 1 "cannot write x.wav.part: File too large"
    absent x.wav.part
    [ "$(cat x.wav)" = earlier ] || fail "the earlier x.wav was overwritten"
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
    head -c 100000000 /dev/zero | "$headless" --blaster none --key 20:esc --limit 60 \
      >out.txt 2>err.txt &
    pid=$!
    hwm=0
    while kill -0 "$pid" 2>/dev/null; do
      h=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$h" ] && hwm=$h
      sleep 0.05
    done
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    [ "$hwm" -lt 65536 ] || fail "peak resident memory $hwm kB for one input line"
    ;;
  *)
    echo "hostile_host.sh: unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "hostile $case_name: ok"
