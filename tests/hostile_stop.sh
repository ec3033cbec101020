#!/usr/bin/env bash
# hostile_stop.sh HEADLESS CASE
# Runs that the host stops while the program draws (the intro's bands at 0.05 s, the show's
# text at 19.922 s): at a limit, and at a picture that cannot be written because the disk
# is full or the name is taken. Each ends with its own status and message, never an abort,
# and leaves no temporary beside the outputs.
set -uo pipefail

headless=$(readlink -f "$1")
case_name=$2
# The full disk is a small file system of the test's own, mounted in a mount namespace of
# its own (which needs root or a user namespace): the case runs again inside one.
if [ "$case_name" = full_disk_while_drawing ] && [ "${VECBALLS_STOP_NAMESPACE:-}" != 1 ]; then
  unshare --mount true 2>/dev/null || { echo "stop $case_name: no mount namespace, skipped"; exit 77; }
  VECBALLS_STOP_NAMESPACE=1 exec unshare --mount --propagation private \
    bash "$(readlink -f "$0")" "$headless" "$case_name"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vecballs-stop.XXXXXX")
trap 'mountpoint -q "$work/full" && umount "$work/full"; rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "stop $case_name: $*" >&2
  echo "--- stderr" >&2
  head -c 2000 err.txt >&2
  exit 1
}

# run ARGS...: the show with the scripted answers; sets $status.
run() {
  "$headless" --answers 'n\ny\n7' --seed 1 "$@" >/dev/null 2>err.txt
  status=$?
}

expect() {  # expect STATUS STDERR-PATTERN
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
  grep -Eq -- "$2" err.txt || fail "standard error does not say /$2/"
}

only_left() {  # only_left FOLDER NAME...: nothing else in FOLDER, hidden temporaries too
  local folder=$1 left
  shift
  left=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%P\n' | grep -vxF -e err.txt "${@/#/-e}" || true)
  [ -z "$left" ] || fail "left behind in $folder: $left"
}

# is_wav FILE: a complete WAV file whose header sizes match its length.
is_wav() {
  local size riff
  size=$(stat -c %s "$1")
  riff=$(od -An -t u4 -j 4 -N 4 "$1" | tr -d ' ')
  [ "$(head -c 4 "$1")" = RIFF ] && [ "$riff" -eq $((size - 8)) ]
}

# The pictures whose write fails at a retrace inside the intro's bands.
failing_pictures() {  # failing_pictures FOLDER
  run --limit 1 --shot "0.05:$1/s.png"
  expect 1 "cannot write $1/s.png"
  run --limit 1 --xray "0.05:$1/x.png"
  expect 1 "cannot write $1/x.png"
}

case $case_name in
  limit_while_drawing)
    video=()
    command -v ffmpeg >/dev/null && video=(--video v.mp4)
    for limit in 0.05 19.922; do
      rm -f o.wav v.mp4
      run --limit "$limit" --wav o.wav "${video[@]}"
      expect 124 "had not ended by virtual second $limit"
      is_wav o.wav || fail "o.wav is not a complete WAV file after a limit at $limit s"
      [ ${#video[@]} -eq 0 ] || [ -s v.mp4 ] || fail "v.mp4 not written after a limit at $limit s"
      only_left . o.wav v.mp4
    done
    ;;
  write_fails_while_drawing)
    # Into /dev/full through a link, and a folder where the second X-ray picture goes.
    mkdir full
    ln -s /dev/full full/s.png
    ln -s /dev/full full/x.png
    failing_pictures full
    only_left full s.png x.png
    mkdir -p d/000002.png
    run --limit 1 --xray-shots d
    expect 1 "cannot write d/000002.png"
    only_left d 000001.png 000002.png
    ;;
  full_disk_while_drawing)
    # Filled up; then with room for the first X-ray picture only.
    mkdir full
    mount -t tmpfs -o size=1m tmpfs full 2>/dev/null ||
      { echo "stop $case_name: cannot mount a tmpfs, skipped"; exit 77; }
    dd if=/dev/zero of=full/filler bs=4k 2>/dev/null
    failing_pictures full
    only_left full filler
    run --limit 1 --xray-shots first
    [ -s first/000001.png ] || fail "the first X-ray picture was not written"
    rm full/filler
    dd if=/dev/zero of=full/filler bs=4k \
      count=$((256 - ($(stat -c %s first/000001.png) + 4095) / 4096)) 2>/dev/null
    run --limit 1 --xray-shots full/d
    expect 1 "cannot write full/d/000002.png: No space left on device"
    only_left full/d 000001.png
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
