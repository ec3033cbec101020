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

# On a terminal the build's progress line counts up only: targets built side by side count
# their own percentages, so a later line of the log may be lower than one before it.
log=$(mktemp)
printf '%s\n' '[ 40%] Building CXX object a.o' '[100%] Linking CXX executable main' \
  '[ 97%] Linking CXX executable other' >"$log"
# The build it follows: two seconds, ages for the first look at the log.
# shellcheck disable=SC2016  # expanded by the shell on the terminal
follow='source ./run; sleep 2 & show_progress "$1" "$!"'
shown=$(script -qec "bash -c '$follow' _ $log" /dev/null </dev/null | tr '\r' '\n' |
        grep -o 'Building the show: *[0-9]*%' | grep -o '[0-9]*' | paste -sd ' ')
rm -f "$log"
[[ $shown == 100 ]] || fail "the progress line over a build log ending at 97% after 100% showed: $shown"
((failures == 0))
