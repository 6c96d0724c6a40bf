#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, from its seeds and the corpus that
# earlier runs kept, and reports executions and findings. A finding (a crash, a sanitizer report,
# a broken promise, a leak or a unit slower than the time-out) fails the run; its input is kept
# in BUILD/artifacts/ and the end of the target's log is printed.
# Usage: fuzz/run_fuzzers.sh BUILD SECONDS [sequential|parallel] [TARGET...]   (default: all)
set -uo pipefail

build=${1:?build folder}
seconds=${2:?seconds per target}
mode=${3:-sequential}
targets=(template_reader fp_code pipeline enhance_fast_paths record_formats sdk_api pair_records gallery_file
         image_decoders)
if [ $# -gt 3 ]; then targets=("${@:4}"); fi
declare -A maxLength=([template_reader]=825 [fp_code]=2200 [pipeline]=40003 [enhance_fast_paths]=10200
                      [record_formats]=4096 [sdk_api]=2048 [pair_records]=6000 [gallery_file]=16384
                      [image_decoders]=8192)
# The image reader must size nothing by a header it has not checked: with its pixel cap lowered to a
# million pixels, no single allocation needs more than a few tens of megabytes.
declare -A extraOptions=([image_decoders]="-malloc_limit_mb=128")

mkdir -p "$build/logs" "$build/artifacts"

run_target() {
  local target=$1
  mkdir -p "$build/corpus/$target"
  "$build/fuzz_$target" -max_total_time="$seconds" -max_len="${maxLength[$target]}" -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" ${extraOptions[$target]:-} \
    "$build/corpus/$target" "$build/seeds/$target" >"$build/logs/$target.log" 2>&1
}

declare -A status
if [ "$mode" = parallel ]; then
  declare -A pids
  for target in "${targets[@]}"; do
    run_target "$target" &
    pids[$target]=$!
  done
  for target in "${targets[@]}"; do
    wait "${pids[$target]}"
    status[$target]=$?
  done
else
  for target in "${targets[@]}"; do
    run_target "$target"
    status[$target]=$?
  done
fi

failed=0
for target in "${targets[@]}"; do
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
  if [ "${status[$target]}" -eq 0 ]; then
    echo "fuzz $target: ${executions:-0} executions in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz $target: FINDING after ${executions:-?} executions (exit ${status[$target]}); log $build/logs/$target.log"
    tail -n 40 "$build/logs/$target.log"
  fi
done
exit $failed
