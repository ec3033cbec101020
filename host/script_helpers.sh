# shellcheck shell=bash
# Helpers for the end-to-end scripts of the front ends (window_test.sh, window_close_test.sh,
# video_test.sh). They expect $work to name the script's own folder.

# Exits with status 77 (skipped) unless every named command is on PATH.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed" >&2
      exit 77
    fi
  done
}

# Reports a failure with the end of the program's standard output and error, and exits 1.
# shellcheck disable=SC2154  # $work is the sourcing script's
fail() {
  echo "FAIL: $*" >&2
  local f
  for f in stdout stderr; do
    [ -s "$work/$f.txt" ] && { echo "--- $f:" >&2; tail -c 3000 "$work/$f.txt" >&2; }
  done
  exit 1
}

# Makes $work anew and enters it.
enter_fresh_work() {
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work" || exit 1
}
