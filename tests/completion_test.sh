#!/usr/bin/env bash
# The bash completions made from the option tables, driven as bash drives them: each case
# is a command line whose last word is being completed, and the words offered.
# Usage: completion_test.sh COMPLETION_DIR
set -u
dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/completion-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames" "$work/fonts"
touch "$work/fresh.wav"
failures=0

# complete PROGRAM WORD... : what the completion offers for the last word, space-separated.
complete_line() {
  local program=$1
  shift
  [[ -f $dir/$program ]] || { echo "(no completion for $program)"; return; }
  (
    # shellcheck disable=SC1090  # the completion the build wrote
    source "$dir/$program"
    local function
    function=$(complete -p "$program" | sed -n 's/^complete -F \([^ ]*\) .*/\1/p')
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    "$function" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
  )
}

expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  if [[ $got != "$want" ]]; then
    echo "FAIL: $* offers \"$got\", not \"$want\""
    failures=$((failures + 1))
  fi
}

# A long name, a machine by its option's long and short form, and with = (bash splits there).
expect "--machine" vecballs-headless --mac
expect "386dx-25 386dx-33 386sx-16" vecballs-headless --machine 38
expect "386dx-25 386dx-33 386sx-16" vecballs-headless -m 38
expect "486dx-33 486dx2-66" vecballs-headless --machine = 486
expect "none" vecballs-headless --seed 1 --blaster n
# Files and folders where the option takes one; nothing where no list can help.
expect "$work/frames" vecballs-headless --shots "$work/fr"
expect "$work/fresh.wav" vecballs-headless -w "$work/fre"
expect "" vecballs-headless --key ""
expect "--shot --shots" vecballs-headless --sho
# After -- the words are the program's.
expect "" vecballs-headless -- --he
# The window, and the tools.
expect "--fullscreen" vecballs --full
expect "386sx-16" vecballs --answers n,y,7 --machine 386s
expect "--version" compose --vers
expect "--seconds --shuffle" modplay --s
expect "386sx-16" modplay -m 386s
expect "--text-fonts" glyphart --tex
expect "$work/fonts" glyphart --text-fonts "$work/fo"
# modplay: its own options, files for --out and for the modules.
expect "--shuffle" modplay --shu
expect "$work/fresh.wav" modplay -o "$work/fre"
expect "$work/fresh.wav" modplay --loop "$work/fre"

if ((failures > 0)); then
  exit 1
fi
