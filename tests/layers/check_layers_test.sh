#!/usr/bin/env bash
# The layer check passes on the repository and fails on a tree where a lower folder reaches up, where a
# tool reaches into src/, and where src/ holds a folder the table does not name.
set -euo pipefail
check="$1/scripts/check_layers.py"
python3 "$check" "$1"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
expect_failure() {  # expect_failure WHAT MESSAGE-PART
  if out=$(python3 "$check" "$tree" 2>&1); then
    echo "FAIL: the check passed $1"; exit 1
  fi
  grep -q "$2" <<<"$out" || { echo "FAIL: $1, but the message was: $out"; exit 1; }
}
mkdir -p "$tree/src/base" "$tree/src/engine" "$tree/tools"
echo '#include "base/status.h"' >"$tree/src/engine/engine.h"
echo '#pragma once' >"$tree/src/base/status.h"
python3 "$check" "$tree" >/dev/null

echo '#include "engine/engine.h"' >"$tree/src/base/allocation.h"
expect_failure "with base including engine" 'src/base/allocation.h: includes "engine/engine.h"'
rm "$tree/src/base/allocation.h"

echo '#include "base/status.h"' >"$tree/tools/main.cpp"
expect_failure "with a tool including src/" 'tools/main.cpp: includes "base/status.h"'
rm "$tree/tools/main.cpp"

mkdir "$tree/src/newthing" && touch "$tree/src/newthing/x.h"
expect_failure "with a folder missing from the table" 'src/newthing: a folder missing'
echo "layer check: 4 cases passed"
