#!/usr/bin/env bash
# The files of a build's compile commands that clang-tidy must look at in this submission:
# those that the submission's commits changed, and those that include a changed header, at
# any depth; the tests' and the benchmarks' are left out (they ship nothing, and they are
# half of clang-tidy's time). The submission is the run of commits after the last gap of more than six hours
# between two commits (a session's commits come minutes apart). Every file when .clang-tidy
# changed, when no such gap is found, or with TIDY_ALL=1. Prints one absolute path a line.
# Usage: .ci/tidy_files.sh BUILD_DIR
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
root=$PWD
all_files() {
  python3 -c 'import json, sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' \
    "$build/compile_commands.json" | grep -v "^$root/\(tests\|bench\)/"
}

base=$(awk 'NR > 1 && newer - $2 > 21600 { print $1; exit } { newer = $2 }' \
         < <(git log --format='%H %ct'))
if [[ -z "$base" || "${TIDY_ALL:-}" == 1 ]] || ! git diff --quiet "$base" HEAD -- .clang-tidy; then
  all_files
  exit 0
fi

# The changed C++ files, then whatever includes one of them, until nothing new is added.
declare -A changed=()
while IFS= read -r file; do
  [[ -f "$file" ]] && changed[$file]=1
done < <(git diff --name-only "$base" HEAD -- '*.cpp' '*.h')
# What each file includes of the tree's, as paths from the root (or from its own folder).
declare -A includes=()
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
for file in "${sources[@]}"; do
  list=""
  while IFS= read -r header; do
    [[ -f "$header" ]] || header="$(dirname "$file")/$header"
    list+=" $header"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  includes[$file]=$list
done
grown=1
while [[ $grown -eq 1 ]]; do
  grown=0
  for file in "${sources[@]}"; do
    [[ -n "${changed[$file]:-}" ]] && continue
    for header in ${includes[$file]}; do
      if [[ -n "${changed[$header]:-}" ]]; then
        changed[$file]=1
        grown=1
        break
      fi
    done
  done
done

while IFS= read -r file; do
  [[ -n "${changed[${file#"$root"/}]:-}" ]] && echo "$file"
done < <(all_files)
exit 0
