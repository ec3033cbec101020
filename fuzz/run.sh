#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS [JOBS]
# Runs each fuzz target of a -DVECBALLS_FUZZ=ON build for SECONDS from the hand-made seeds,
# the corpus kept in fuzz/corpus (and the shared modules, when they are there). Any
# crash, leak, sanitizer report or broken check fails the run and leaves the input in
# BUILD_DIR/fuzz-findings. FUZZ_TARGETS="a b" runs only those.
set -euo pipefail
shopt -s nullglob

build=$1
seconds=$2
jobs=${3:-1}
build=$(cd "$build" && pwd)
bin=$build/bin
here=$(cd "$(dirname "$0")" && pwd)
shared_mods=$here/../../shared/mods

work=$(mktemp -d "${TMPDIR:-/tmp}/vecballs-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
findings=$build/fuzz-findings
mkdir -p "$findings"
"$bin/fuzz_seeds" "$work/seeds"

# The targets' scratch folders go into a folder of the run's own, which each must leave
# empty; none may be left in the shared memory folder either.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
shm_before=$(ls -d /dev/shm/vecballs-fuzz-* 2>/dev/null || true)
status=0
targets=${FUZZ_TARGETS:-module_load module_play module_mix dialogue masks blaster headless_args recording}
for target in $targets; do
  corpus=$work/corpus-$target
  mkdir -p "$corpus"
  # The module targets share the seeds and the corpus of modules.
  kind=${target/#module_*/module}
  seeds=$work/seeds/$kind
  extra=()
  [ -d "$here/corpus/$kind" ] && extra+=("$here/corpus/$kind")
  case $target in module_*) [ -d "$shared_mods" ] && extra+=("$shared_mods") ;; esac
  echo "fuzz_$target: $seconds s, $jobs job(s)"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  if ! (cd "$work" && "$bin/fuzz_$target" -max_total_time="$seconds" "${parallel[@]}" \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        "$corpus" "$seeds" "${extra[@]}" >"$work/$target.log" 2>&1); then
    status=1
  fi
  # With -jobs the workers write their own logs.
  cat "$work/$target.log" "$work"/fuzz-*.log |
    grep -E "ERROR|SUMMARY|check failed|runtime error|stat::number_of_executed_units|DONE" || true
  if grep -qE "ERROR: |SUMMARY: |check failed|runtime error" "$work/$target.log" \
       "$work"/fuzz-*.log 2>/dev/null; then
    status=1
  fi
  rm -f "$work"/fuzz-*.log
  if [ -n "$(ls -A "$TMPDIR")" ] ||
     [ "$(ls -d /dev/shm/vecballs-fuzz-* 2>/dev/null || true)" != "$shm_before" ]; then
    echo "fuzz_$target: left scratch folders behind: $(find "$TMPDIR" -mindepth 1 -maxdepth 1 -printf '%P ')" >&2
    rm -rf "${TMPDIR:?}"/*
    status=1
  fi
  echo "fuzz_$target: corpus of $(find "$corpus" -mindepth 1 -maxdepth 1 | wc -l) inputs"
done
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a fault; inputs in $findings:" >&2
  ls -la "$findings" >&2
fi
exit "$status"
