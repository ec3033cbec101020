#!/usr/bin/env bash
# The include rules of the tree, checked on every source file:
#   pc/      the modelled PC: includes only pc/ and the C++ standard library (and Google
#            Highway's <hwy/...>, in which the wide loops are written, each with a plain twin);
#   gfx/, player/   the Mode X layer and the module player: pc/ and their own folder;
#   balls/   the vector balls: pc/, gfx/ and balls/, plus the one edge the program's design
#            needs: balls/formations.cpp -> driver/palette.h and driver/state.h (a new
#            formation sets its colour ramp and reads FastMachine);
#   driver/  the program's entry and frame loop: pc/ and every program folder;
#   no program folder includes host/, tools/, tests/, bench/ or fuzz/;
#   host/input/, host/process/, host/capture/ and host/launch/ are the host's lower folders:
#            input/ includes no other host folder, process/ only input/, capture/ and
#            launch/ only input/, process/ and their own, and neither the other.
# Prints each offending include with the rule it breaks; exit status 1 if there is one.
# Usage: tests/check_layering.sh [SOURCE_ROOT]
#        tests/check_layering.sh --self-test [SOURCE_ROOT]   (a copy with planted includes fails)
set -euo pipefail
if [[ "${1:-}" == --self-test ]]; then
  root="${2:-$(cd "$(dirname "$0")/.." && pwd)}"
  copy="$(mktemp -d "${TMPDIR:-/tmp}/layering.XXXXXX")"
  trap 'rm -rf "$copy"' EXIT
  cp -r "$root"/{pc,gfx,player,balls,driver} "$copy"/
  mkdir -p "$copy/host"
  cp -r "$root"/host/{input,process,capture,launch} "$copy"/host/
  echo '#include "host/launch/settings.h"' >>"$copy/host/capture/run_hash.h"
  echo '#include "host/process/run.h"' >>"$copy/pc/clock.h"
  echo '#include <unistd.h>' >>"$copy/pc/clock.h"
  echo '#include "driver/state.h"' >>"$copy/balls/sort.h"
  echo '#include "tools/modplay/session.h"' >>"$copy/player/player.h"
  set +e
  out="$("$0" "$copy")"
  status=$?
  set -e
  echo "$out"
  for want in 'pc/clock.h:.*"host/process/run.h"' 'pc/clock.h:.*<unistd.h>' 'balls/sort.h:.*"driver/state.h"' \
    'player/player.h:.*"tools/modplay/session.h"' 'host/capture/run_hash.h:.*"host/launch/settings.h"'; do
    grep -q "$want" <<<"$out" || { echo "self-test: not reported: $want"; exit 1; }
  done
  [[ $status -eq 1 ]] || { echo "self-test: exit status $status, not 1"; exit 1; }
  echo "self-test: every planted include was reported"
  exit 0
fi
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The C++20 standard library's headers, and the C library's under their C++ names.
std_headers=" algorithm any array atomic barrier bit bitset charconv chrono codecvt compare
  complex concepts condition_variable coroutine deque exception execution filesystem format
  forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map memory memory_resource mutex new numbers numeric
  optional ostream queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span sstream stack stdexcept stop_token streambuf string
  string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype "
std_headers=" $(tr -s ' \n' ' ' <<<"$std_headers") "

# May FILE (in folder DIR) include the project header HEADER (a path from the root)?
allowed() {
  local dir="$1" file="$2" header="$3" to="${3%%/*}"
  case "$dir" in
    pc) [[ "$to" == pc ]] ;;
    gfx | player) [[ "$to" == pc || "$to" == "$dir" ]] ;;
    balls)
      [[ "$to" == pc || "$to" == gfx || "$to" == balls ]] && return 0
      [[ "$file" == balls/formations.cpp &&
        ("$header" == driver/palette.h || "$header" == driver/state.h) ]]
      ;;
    driver) [[ "$to" == pc || "$to" == gfx || "$to" == balls || "$to" == player ||
      "$to" == driver ]] ;;
    host/*) [[ "$to" != host ]] || host_allowed "${dir#host/}" "$(cut -d/ -f2 <<<"$header")" ;;
  esac
}

# The host's lower folders, from the bottom: what each may include of the others.
host_allowed() {
  local from="$1" to="$2"
  [[ "$from" == "$to" ]] && return 0
  case "$from" in
    input) return 1 ;;
    process) [[ "$to" == input ]] ;;
    capture | launch) [[ "$to" == input || "$to" == process ]] ;;
  esac
}

rule() {
  case "$1" in
    pc) echo "pc/ includes only pc/ and the standard library" ;;
    gfx | player) echo "$1/ includes only pc/ and $1/" ;;
    balls) echo "balls/ includes only pc/, gfx/ and balls/ (and formations.cpp the driver's palette and state)" ;;
    driver) echo "driver/ includes only pc/ and the program's folders, never host/ or tools/" ;;
    host/*) echo "host/input/ includes no other host folder, host/process/ only host/input/, host/capture/ and host/launch/ only host/input/ and host/process/" ;;
  esac
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
bad=0
while IFS= read -r file; do
  dir="${file%%/*}"
  [[ "$dir" == host ]] && dir="$(cut -d/ -f1,2 <<<"$file")"
  line_no=0
  # shellcheck disable=SC2094  # the loop reads $file; only its name is passed on and printed
  while IFS= read -r line; do
    line_no=$((line_no + 1))
    [[ "$line" =~ $include_re ]] || continue
    kind="${BASH_REMATCH[1]}" header="${BASH_REMATCH[2]}"
    if [[ "$kind" == "<" ]]; then
      # Angle brackets: the standard library, or (outside pc/) a system library.
      [[ "$dir" != pc || "$std_headers" == *" $header "* || "$header" == hwy/* ]] && continue
    elif allowed "$dir" "$file" "$header"; then
      continue
    fi
    [[ "$kind" == "<" ]] && shown="<$header>" || shown="\"$header\""
    echo "$file:$line_no: includes $shown: $(rule "$dir")"
    bad=1
  done <"$file"
done < <(find pc gfx player balls driver host/input host/process host/capture host/launch -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [[ $bad -ne 0 ]]; then
  echo "layering: includes that break the folder rules (see HACKING.md)"
  exit 1
fi
echo "layering: every include keeps to the folder rules"
