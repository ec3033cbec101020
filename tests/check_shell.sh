#!/usr/bin/env bash
# Every shell script of the tree (*.sh, and the files whose first line starts a shell) checked
# by shellcheck with the tree's .shellcheckrc. A finding that stays is disabled by a
# directive on the line before it, with its reason after a second '#' on the same line.
# Prints each finding and each directive without its reason; exit status 1 if there is one.
# Usage: tests/check_shell.sh [SOURCE_ROOT]
#        tests/check_shell.sh --self-test [SOURCE_ROOT]   (a copy with planted findings fails)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" == --self-test ]]; then
  root="${2:-$here/..}"
  copy="$(mktemp -d "${TMPDIR:-/tmp}/shell.XXXXXX")"
  trap 'rm -rf "$copy"' EXIT
  mkdir -p "$copy/tests" "$copy/.ci" "$copy/node_modules"
  cp "$root/.shellcheckrc" "$copy/"
  cp "$root/tests/check_layering.sh" "$copy/tests/"
  # A finding in a script found by its first line, a directive without its reason, a kept
  # finding with its reason, and someone else's script.
  cat >"$copy/.ci/run" <<'PLANTED'
#!/usr/bin/env bash
rm -rf $1/out
PLANTED
  printf '%s\n' '# shellcheck disable=SC2034' 'unused=1' >>"$copy/tests/check_layering.sh"
  cat >"$copy/tests/kept.sh" <<'PLANTED'
#!/bin/sh
# shellcheck disable=SC2086  # the words are meant apart
echo $1
PLANTED
  cat >"$copy/node_modules/theirs.sh" <<'PLANTED'
#!/bin/sh
echo $1
PLANTED
  set +e
  out="$("$0" "$copy")"
  status=$?
  set -e
  echo "$out"
  for want in '^\.ci/run:2:.*SC2086' '^tests/check_layering.sh:.*without its reason'; do
    grep -q "$want" <<<"$out" || { echo "self-test: not reported: $want"; exit 1; }
  done
  for quiet in tests/kept.sh node_modules/; do
    if grep -q "^$quiet" <<<"$out"; then echo "self-test: $quiet was reported"; exit 1; fi
  done
  [[ $status -eq 1 ]] || { echo "self-test: exit status $status, not 1"; exit 1; }
  echo "self-test: the planted finding and the directive without its reason were reported"
  exit 0
fi
root="${1:-$here/..}"
cd "$root"
command -v shellcheck >/dev/null ||
  { echo "shell: shellcheck is not installed (Debian's shellcheck; ./run test installs it)"; exit 1; }

scripts=()
while IFS= read -r file; do
  if [[ "$file" != *.sh ]]; then
    IFS= read -r first <"$file" 2>/dev/null || true
    [[ "$first" =~ ^\#!.*[/\ ](ba)?sh([[:space:]]|$) ]] || continue
  fi
  scripts+=("$file")
done < <(find . \( -name build -o -name node_modules -o -name .git \) -prune -o \
           -type f \( -name '*.sh' -o ! -name '*.*' \) -printf '%P\n' | sort)

bad=0
if ! shellcheck -f gcc "${scripts[@]}"; then bad=1; fi
# A kept finding says why.
while IFS=: read -r file line text; do
  [[ "$text" =~ disable=[A-Z0-9,]+[[:space:]]+#[[:space:]]*[^[:space:]] ]] && continue
  echo "$file:$line: a directive without its reason after a second '#'"
  bad=1
done < <(grep -nE '^[[:space:]]*#[[:space:]]*shellcheck[[:space:]]+disable=' "${scripts[@]}" /dev/null ||
         true)

if [[ $bad -ne 0 ]]; then
  echo "shell: findings in the scripts above (shellcheck FILE shows them in place); mend each, or"
  echo "keep it with a directive and its reason on the line before:"
  echo "  # shellcheck disable=SCnnnn  # why"
  exit 1
fi
echo "shell: all ${#scripts[@]} shell scripts pass shellcheck"
