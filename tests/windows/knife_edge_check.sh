#!/usr/bin/env bash
# The knife-edge check: the records of the shared prints and of their variants (mirror images,
# quarter turns, transposition, crop and the crafted ridged ones; 3 369 FP codes over modes 2, 1
# and 3, with their enrollments and scores) must be the same, byte for byte, from every build and
# under every host state:
#   - the Linux build, host at round-to-nearest (the reference) and cycling through every rounding
#     mode, x87 precision and Delphi's unmasked exceptions;
#   - the Windows DLL under wine, host x87 control word at 0x027F (how Windows x64 starts a
#     process), at 0x037F, and cycling as above;
#   - any further build given as LABEL[:KIND,...]=BUILD_DIR[@RUNNER] (a build with quorixc and its
#     host check; RUNNER, such as "qemu-aarch64 -L /usr/aarch64-linux-gnu", runs a foreign build's
#     host; KINDS, such as "turn90,crop", takes only those kinds of variant, which an emulated build
#     needs to stay within time, and compares with the Linux build's records of the same subset).
# And two control builds, which must differ: they prove that the check sees a slip. The one-ulp
# control has cos and atan2 one ulp toward zero, as a libm that is not correctly rounded would give
# them. The FMA control is the library built with multiply-adds contracted into FMA instructions:
# the own functions stay correctly rounded under contraction, and the one expression where it can
# matter, the frequency fill's weighted mean, reaches its knife edge (valid neighbours of equal
# frequency) on the crafted "ridged" variants alone (print_variants.cpp). It runs only where the
# processor has FMA.
#
# usage: tests/windows/knife_edge_check.sh LINUX_BUILD WINDOWS_BUILD ULP_BUILD FMA_BUILD [LABEL[:KINDS]=BUILD_DIR[@RUNNER]]...
set -euo pipefail

linux_build=$1
windows_build=$2
ulp_build=$3
fma_build=$4
shift 4
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
root=$(cd "$(dirname "$0")/../.." && pwd)
prints=$(cd "$root/.." && pwd)/shared/data/fingerprints
work="$linux_build/knife_edge"
mkdir -p "$work"

list="$work/prints.txt"
: >"$list"
for set in fvc2002_db1_b fvc2002_db3_b; do
  if [ -d "$prints/$set" ]; then ls "$prints/$set"/*.pgm >>"$list"; fi
done
if [ ! -s "$list" ]; then
  echo "knife-edge check: no shared prints at $prints; skipping"
  exit 0
fi

records() {  # OUTPUT HOST LIBRARY FPU [RUNNER...]; $kinds: the variants argument
  local output=$1 host=$2 library=$3 fpu=$4
  shift 4
  "$@" "$host" "$library" "$output" modes=2,1,3 "${kinds:-variants}" "fpu=$fpu" "@$list" >"$output.log" 2>&1 || {
    cat "$output.log" >&2
    echo "knife-edge check: the host check failed for $output" >&2
    exit 1
  }
}

failed=0
differing() { diff "$1" "$2" | grep -c '^<' || true; }  # REFERENCE OUTPUT: records that differ
compare() {  # LABEL OUTPUT [REFERENCE]
  local reference=${3:-$work/reference.tsv}
  if cmp -s "$reference" "$2"; then
    echo "  $1: identical"
  else
    echo "  $1: $(differing "$reference" "$2") records differ, e.g.:" >&2
    diff "$reference" "$2" | grep '^[<>]' | cut -c1-160 | head -4 >&2
    failed=1
  fi
}

started=$(date +%s)
linux_host="$linux_build/tests/windows/quorix_host_check"
records "$work/reference.tsv" "$linux_host" "$linux_build/libquorixc.so" nearest
echo "knife-edge check: $(grep -c '^fpcode' "$work/reference.tsv") FP codes, $(wc -l <"$work/reference.tsv") records"
records "$work/linux-cycle.tsv" "$linux_host" "$linux_build/libquorixc.so" cycle
compare "Linux, every host state" "$work/linux-cycle.tsv"

for extra in "$@"; do
  label=${extra%%=*}
  build=${extra#*=}
  runner=()
  if [[ $build == *@* ]]; then
    read -r -a runner <<<"${build#*@}"
    build=${build%%@*}
  fi
  reference="$work/reference.tsv"
  kinds=
  if [[ $label == *:* ]]; then
    kinds="variants=${label#*:}"
    label=${label%%:*}
    reference="$work/reference-${label}.tsv"
    records "$reference" "$linux_host" "$linux_build/libquorixc.so" nearest
  fi
  started_extra=$(date +%s)
  records "$work/$label.tsv" "$build/tests/windows/quorix_host_check" "$build/libquorixc.so" cycle "${runner[@]}"
  compare "$label (${kinds:-every variant}), every host state, $(($(date +%s) - started_extra)) s" "$work/$label.tsv" \
    "$reference"
  kinds=
done

if [ -x "$wine" ]; then
  export WINEPREFIX
  WINEPREFIX=$(mkdir -p "$windows_build/wine" && cd "$windows_build/wine" && pwd)/prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -d "$WINEPREFIX" ]; then "$wine" wineboot --init >"$work/prefix.log" 2>&1; fi
  windows_host="$windows_build/tests/windows/quorix_host_check.exe"
  for fpu in x87:027F x87:037F cycle; do
    records "$work/windows-$fpu.tsv" "$windows_host" "$windows_build/quorixc.dll" "$fpu" "$wine"
    compare "Windows under wine, fpu=$fpu" "$work/windows-$fpu.tsv"
  done
  "$wineserver" -w
else
  echo "  Windows: $wine is not installed; not checked"
fi

must_differ() {  # LABEL BUILD WHAT: a control build, whose records must differ from the reference's
  local output="$work/$1.tsv"
  records "$output" "$2/tests/windows/quorix_host_check" "$2/libquorixc.so" nearest
  if cmp -s "$work/reference.tsv" "$output"; then
    echo "knife-edge check: the $1 build gave the same records: the check cannot see $3" >&2
    failed=1
  else
    echo "  $1: $(differing "$work/reference.tsv" "$output") records differ, as they must"
  fi
}
must_differ ulp-control "$ulp_build" "a one-ulp slip"
if grep -qw fma /proc/cpuinfo 2>/dev/null; then
  must_differ fma-control "$fma_build" "a fused multiply-add"
else
  echo "  fma-control: this processor has no FMA; not checked"
fi
echo "knife-edge check: $(($(date +%s) - started)) s"
exit $failed
