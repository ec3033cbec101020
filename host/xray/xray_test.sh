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

# The plane control's views of one retrace: each plane alone differs from the others and
# from all four, which are the view's default; Explain makes the picture taller.
picture() {  # file, extra options...
  local file=$1
  shift
  "$program" --answers 'n\ny\n7' --seed 11 --key 13:esc --limit 60 --xray "12.5:$file" "$@" \
    >/dev/null 2>stderr.txt || fail "$file: exit status $?"
  [ -s "$file" ] || fail "$file was not written"
}
picture default.png
for plane in all 0 1 2 3; do picture "plane-$plane.png" --xray-plane "$plane"; done
cmp -s default.png plane-all.png || fail "--xray-plane all is not the view's default"
planes=(all 0 1 2 3)
for ((a = 0; a < ${#planes[@]}; a++)); do
  for ((b = a + 1; b < ${#planes[@]}; b++)); do
    ! cmp -s "plane-${planes[a]}.png" "plane-${planes[b]}.png" ||
      fail "the views of planes ${planes[a]} and ${planes[b]} are the same"
  done
done
picture explained.png --xray-explain
if command -v identify >/dev/null; then
  [ "$(identify -format %h explained.png)" -gt "$(identify -format %h default.png)" ] ||
    fail "Explain's sentences took no room"
fi
echo "PASS: $frames frames, the sound and the text the same with $views views written; five views of the planes"
