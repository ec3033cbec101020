#!/usr/bin/env bash
# ./run as a newcomer meets it, on the tree this suite was built from: ./run help lists the
# subcommands before the show's options, and on an up-to-date build ./run prints nothing of
# the build before the program's own output.
# Usage: run_script_test.sh SOURCE_DIR
set -u
cd "$1" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

out=$(./run help 2>err.txt.$$) || fail "./run help ended with status $?"
for word in "./run test" "./run package" "./run web " "./run web test" "./run help" \
            "Runs the show in a window" "--answers" "--machine"; do
  [[ $out == *"$word"* ]] || fail "./run help does not mention $word"
done
[[ $out == usage:\ ./run* ]] || fail "./run help does not start with its own usage"
[[ -s err.txt.$$ ]] && fail "./run help printed on standard error: $(head -3 err.txt.$$)"

out=$(./run --version 2>err.txt.$$) || fail "./run --version ended with status $?"
[[ $out =~ ^vecballs\ [0-9.]+$ ]] || fail "./run --version printed \"$out\""
[[ -s err.txt.$$ ]] && fail "./run on an up-to-date build printed: $(head -3 err.txt.$$)"
rm -f err.txt.$$
((failures == 0))
