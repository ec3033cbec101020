#!/usr/bin/env bash
# The web build and the native build give the same show: for each case the fingerprints of
# every shown frame, of the whole sound and the console text of a fixed-seed run on the
# virtual clock, from the web build in Node and from vecballs-headless, must be identical.
#   same_show.sh SITE_DIR NATIVE_BIN_DIR
set -euo pipefail
site=$1
native=$2
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Each case: the options both builds get (vecballs-headless's).
cases=(
  "--seed 1 --answers n\\ny\\n7 --key 9:space --key 12:space --key 20:esc -- bps"
  "--seed 7 --blaster A220_I5_D1_T3 --answers y\\ny\\n5 --key 15:esc"
  "--seed 3 --answers n\\nn --key 14:esc -- bps"
  "--seed 11 --blaster none --answers y --key 10:esc"
  "--seed 2 --machine 386sx-16 --answers n\\ny\\n7 --key 15:esc -- bps"
)
failed=0
n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  # Words split at spaces; an underscore in a card setting stands for its spaces.
  read -r -a words <<<"$c"
  args=("${words[@]//_/ }")
  # Each build reads the same module: vecballs-headless beside itself, the web build at the
  # root of its file system, where node_run.cjs puts the site's copy.
  "$native/vecballs-headless" --hash "${args[@]}" >"$out/native$n.txt" \
    || echo "case $n: vecballs-headless exited with $?" >>"$out/native$n.txt"
  node --no-experimental-fetch "$here/node_run.cjs" "$site" -- --hash "${args[@]}" >"$out/web$n.txt" \
    || echo "case $n: the web build exited with $?" >>"$out/web$n.txt"
  frames=$(grep -c '^frame ' "$out/native$n.txt" || true)
  if [ "$frames" -lt 100 ] || ! grep -q '^sound ' "$out/native$n.txt"; then
    echo "FAIL case $n ($c): the native run shows only $frames frames"
    failed=$((failed + 1))
  elif cmp -s "$out/native$n.txt" "$out/web$n.txt"; then
    echo "ok   case $n ($c): $frames frames, $(grep '^sound ' "$out/native$n.txt")"
  else
    echo "FAIL case $n ($c): the builds differ:"
    diff "$out/native$n.txt" "$out/web$n.txt" | head -20
    failed=$((failed + 1))
  fi
done
# A recording made natively replays in the web build with the same fingerprints.
n=$((n + 1))
"$native/vecballs-headless" --seed 4 --answers n,y,7 --key 8.25:space --key 9.125:space \
  --key 12.5:esc --record "$out/live.vbr" --hash -- bps >"$out/native$n.txt"
node --no-experimental-fetch "$here/node_run.cjs" "$site" --recording "$out/live.vbr" -- \
  --replay /recording.vbr --hash >"$out/web$n.txt" ||
  echo "case $n: the web build exited with $?" >>"$out/web$n.txt"
if cmp -s "$out/native$n.txt" "$out/web$n.txt"; then
  echo "ok   case $n (a native recording replayed): $(grep '^sound ' "$out/native$n.txt")"
else
  echo "FAIL case $n (a native recording replayed): the builds differ:"
  diff "$out/native$n.txt" "$out/web$n.txt" | head -20
  failed=$((failed + 1))
fi
echo "web determinism: $((n - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
