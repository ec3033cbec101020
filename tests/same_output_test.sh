#!/usr/bin/env bash
# bench/same_output.sh goes through every case of a corpus: a module that writes no WAV (a
# text file, an empty file) has its lines, with "none" for the WAV, the modules after it are
# still played, and the cases without output are listed at the end.
#   same_output_test.sh SOURCE_DIR BIN_DIR WORKDIR
set -u
source_dir=$1
bin=$2
work=$3
rm -rf "$work"
mkdir -p "$work/mods"
printf 'not a module\n' >"$work/mods/a_text.mod"
cp "$bin/vecballs.MOD" "$work/mods/b_module.mod"
: >"$work/mods/c_empty.mod"
SHOWS=no bash "$source_dir/bench/same_output.sh" "$bin" "$work/mods" >"$work/manifest.txt" \
  2>"$work/stderr.txt"
status=$?
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[[ $status -eq 0 ]] || fail "exit status $status"
for module in a_text b_module c_empty; do
  for card in mono stereo; do
    grep -q "^modplay $module-$card status " "$work/manifest.txt" || fail "no status of $module-$card"
    grep -q "^modplay $module-$card wav " "$work/manifest.txt" || fail "no wav line of $module-$card"
  done
done
for quiet in a_text-mono a_text-stereo c_empty-mono c_empty-stereo; do
  grep -qx "modplay $quiet wav none" "$work/manifest.txt" || fail "$quiet is not said to have no WAV"
  grep -qx "  modplay $quiet" "$work/stderr.txt" || fail "$quiet is not listed among those without output"
done
grep -Eqx 'modplay b_module-stereo wav [0-9a-f]{64}' "$work/manifest.txt" ||
  fail "the module after the text file has no digest"
grep -q 'b_module' "$work/stderr.txt" && fail "b_module is listed as without output"
if [[ $failures -ne 0 ]]; then
  cat "$work/manifest.txt" "$work/stderr.txt"
  exit 1
fi
echo "PASS: every case listed, the four without output among them"
