#!/usr/bin/env bash
# Runs make targets one after another with each one's output in LOG_DIR/TARGET.log, then prints a
# short summary: passed or failed and the time of each. A failed stage does not stop the others;
# the end of its log is shown and the exit status is 1.
#
# Usage: scripts/run_stages.sh LOG_DIR TARGET...
set -uo pipefail
logs="$1"
shift
mkdir -p "$logs"
failed=()
summary=()
for stage in "$@"; do
  printf '%-14s ... ' "$stage"
  start=$(date +%s)
  if make --no-print-directory "$stage" >"$logs/$stage.log" 2>&1; then
    result=passed
  else
    result=FAILED
    failed+=("$stage")
  fi
  seconds=$(($(date +%s) - start))
  line=$(printf '%-14s %-6s %4d:%02d' "$stage" "$result" $((seconds / 60)) $((seconds % 60)))
  printf '%s %d:%02d\n' "$result" $((seconds / 60)) $((seconds % 60))
  summary+=("$line")
done
for stage in "${failed[@]}"; do
  printf '\n== end of %s/%s.log\n' "$logs" "$stage"
  tail -n 40 "$logs/$stage.log"
done
printf '\nSummary (logs in %s/):\n' "$logs"
printf '  %s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ]
