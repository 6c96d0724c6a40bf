#!/usr/bin/env bash
# Fails when a tracked C or C++ file differs from the house format (.clang-format) and names them.
# `scripts/check-format.sh clang-format --fix` rewrites them instead.
set -euo pipefail
format="${1:-clang-format}"
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
if [ "${2:-}" = --fix ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
if ! out=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
  printf 'not in the house format (scripts/check-format.sh %s --fix):\n' "$format" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$out" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  exit 1
fi
echo "format: ${#files[@]} files in the house format"
