#!/usr/bin/env bash
# The X-ray view only reads: a fixed-seed run with the view written at every retrace shows
# the same frames, plays the same sound and prints the same text as the same run without it.
#   xray_test.sh VECBALLS-HEADLESS WORKDIR
set -u
program=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../script_helpers.sh
source "$here/../script_helpers.sh"

enter_fresh_work

run() {  # output name, extra options...
  local name=$1
  shift
  "$program" --answers 'n\ny\n7' --seed 11 --key 8:space --key 9:esc --limit 60 --hash "$@" \
    -- bps >"$name.txt" 2>stderr.txt
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: exit status $status"
}
run plain
run viewed --xray-shots views --xray 8.5:one.png
cp plain.txt stdout.txt
cmp -s plain.txt viewed.txt || fail "the run with the view differs: $(diff plain.txt viewed.txt | head -5)"
frames=$(grep -c '^frame ' plain.txt)
views=$(find views -mindepth 1 -maxdepth 1 | wc -l)
[ -s one.png ] || fail "one.png was not written"
[ "$views" -ge "$frames" ] || fail "$views views for $frames shown frames"
echo "PASS: $frames frames, the sound and the text the same with $views views written"
