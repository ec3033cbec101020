#!/usr/bin/env bash
# Every performance goal measured in one run, each against the previous release's build,
# in turn (new, old, new, old, ...) so that a drift of the machine's speed hits both:
# modplay against openmpt123 (an hour of each module at 8000 Hz mono, processor time summed
# over the modules), the show with every frame scanned out, at each level of the wide loops;
# the web page's size, its start and its processor time against its floors; the window under
# Xvfb. Prints one line a figure.
# Usage: bench/goals.sh OLD_BIN [NEW_BIN]
# Environment: LEVELS (default: avx512 avx2 sse4 plain, those the processor has), RUNS
# (default 3), MODS (default ../shared/mods, else the shipped module only), NEW_SITE and
# OLD_SITE (the built pages; default build/web and OLD_BIN/../web), PAGE_SECONDS (15), PAGE_TURNS (2),
# WINDOW_SECONDS (20).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
old="$(cd "${1:?usage: bench/goals.sh OLD_BIN [NEW_BIN]}" && pwd)"
new="$(cd "${2:-$here/build/release/bin}" && pwd)"
runs="${RUNS:-3}"
mods="${MODS:-$here/../shared/mods}"
new_site="${NEW_SITE:-$here/build/web}"
old_site="${OLD_SITE:-$old/../web}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

levels=()
for l in ${LEVELS:-avx512 avx2 sse4 plain}; do
  if VECBALLS_SIMD=$l "$new/vecballs-headless" --version >/dev/null 2>&1; then
    levels+=("$l")
  else
    echo "level $l: not on this processor, not measured"
  fi
done

# Processor seconds (user and system) of one run.
cpu() {
  local TIMEFORMAT='%3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  echo "$t" | awk '{ printf "%.3f\n", $1 + $2 }'
}
# Wall seconds of one run.
wall() {
  local TIMEFORMAT='%3R' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || true
  echo "$t"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -g | head -n 1; }

# --- modplay against openmpt123 -------------------------------------------------------------
modules=("$new/vecballs.MOD")
if [[ -d "$mods" ]]; then
  for f in "$mods"/*.mod; do modules+=("$f"); done
fi
if command -v openmpt123 >/dev/null; then
  declare -A sum
  for m in "${modules[@]}"; do
    declare -A t=()
    for ((i = 0; i < runs; ++i)); do
      t[openmpt]+="$(cpu openmpt123 --batch -q -o "$work/o.wav" --samplerate 8000 --channels 1 \
        --no-float --filter 1 --ramping 0 --dither 0 --end-time 3600 --repeat -1 --force "$m") "
      for l in "${levels[@]}"; do
        for side in new old; do
          bin=$new
          [[ $side == old ]] && bin=$old
          t[$side-$l]+="$(VECBALLS_SIMD=$l cpu "$bin/modplay" "$m" --out "$work/m.wav" \
            --seconds 3600 --blaster "A220 I7 D1 T3") "
        done
      done
    done
    for k in "${!t[@]}"; do
      v=$(echo "${t[$k]}" | tr ' ' '\n' | grep . | median)
      sum[$k]=$(echo "${sum[$k]:-0} + $v" | bc -l)
    done
    unset t
  done
  printf 'modplay, %d modules, an hour each: openmpt123 %.3f processor s\n' "${#modules[@]}" \
    "${sum[openmpt]}"
  for l in "${levels[@]}"; do
    printf 'modplay %-6s %.3f s (%.2f times as fast as openmpt123); previous %.3f s (%.2f)\n' "$l" \
      "${sum[new-$l]}" "$(echo "${sum[openmpt]} / ${sum[new-$l]}" | bc -l)" "${sum[old-$l]}" \
      "$(echo "${sum[openmpt]} / ${sum[old-$l]}" | bc -l)"
  done
else
  echo "modplay: openmpt123 is not installed (apt-get install openmpt123), not measured"
fi

# --- every frame scanned out ------------------------------------------------------------------
show() {
  "$1/vecballs-headless" --answers 'n\ny\n7' --seed 1 --limit 300 --key 100000:esc \
    --shot "299:$work/last.png" -- bps
}
declare -A scan
for ((i = 0; i < runs; ++i)); do
  for l in "${levels[@]}"; do
    for side in new old; do
      bin=$new
      [[ $side == old ]] && bin=$old
      scan[$side-$l]+="$(VECBALLS_SIMD=$l wall show "$bin") "
    done
  done
done
for l in "${levels[@]}"; do
  n=$(echo "${scan[new-$l]}" | tr ' ' '\n' | grep . | best)
  o=$(echo "${scan[old-$l]}" | tr ' ' '\n' | grep . | best)
  printf 'every frame scanned out %-6s %.0f virtual s per wall s; previous %.0f\n' "$l" \
    "$(echo "300 / $n" | bc -l)" "$(echo "300 / $o" | bc -l)"
done

# --- the web page ---------------------------------------------------------------------------
for side in new old; do
  site=$new_site
  [[ $side == old ]] && site=$old_site
  if [[ -f "$site/vecballs.wasm" ]]; then
    printf 'page %s: vecballs.wasm %d bytes, %d gzipped\n' "$side" \
      "$(stat -c %s "$site/vecballs.wasm")" "$(gzip -9 -c "$site/vecballs.wasm" | wc -c)"
  fi
done
if [[ -d "$here/host/web/test/node_modules" ]]; then
  for side in new old; do
    site=$new_site
    [[ $side == old ]] && site=$old_site
    [[ -f "$site/vecballs.wasm" ]] || continue
    echo "page $side: $(node "$here/bench/page_start.mjs" "$site" 9 | tail -n 1)"
    echo "page $side: $(node "$here/bench/page_cpu.mjs" "$site" "${PAGE_SECONDS:-15}" "${PAGE_TURNS:-2}" | tail -n 1)"
  done
else
  echo "page: puppeteer-core is not installed (./run web test installs it), not measured"
fi

# --- the window under Xvfb --------------------------------------------------------------------
for l in "${levels[@]}"; do
  for side in new old; do
    bin=$new
    [[ $side == old ]] && bin=$old
    echo "window $l $side: $(VECBALLS_SIMD=$l "$here/host/window/cpu_usage.sh" "$bin/vecballs" \
      "${WINDOW_SECONDS:-20}" 2>&1 | grep -m1 'of one core over')"
  done
done
