#!/usr/bin/env bash
# Runs the Windows host check under wine against quorixc.dll, and compares the records the DLL
# writes for the shared prints with those the Linux build writes, line by line.
#
# usage: tests/windows/wine_check.sh LINUX_BUILD WINDOWS_BUILD
#
# The Windows host sets the x87 control word as a Windows x64 process starts (0x027F, 53-bit
# precision). Fails when the host check fails on either side or when any record differs: the
# library computes its own correctly rounded exp, cos, sin and atan2 under its own floating-point
# state, so the two builds write the same bytes.
set -euo pipefail

linux_build=$1
windows_build=$2
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
root=$(cd "$(dirname "$0")/../.." && pwd)
prints=$(cd "$root/.." && pwd)/shared/data/fingerprints
modes=2,1
max_listed=20

if [ ! -x "$wine" ]; then
  echo "wine check: $wine is not installed; skipping the Windows host check"
  exit 0
fi

work="$windows_build/wine"
mkdir -p "$work"
export WINEPREFIX
WINEPREFIX=$(cd "$work" && pwd)/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompt

started=$(date +%s)
if [ ! -d "$WINEPREFIX" ]; then
  echo "wine check: creating the wine prefix $WINEPREFIX"
  "$wine" wineboot --init >"$work/prefix.log" 2>&1 || {
    cat "$work/prefix.log" >&2
    exit 1
  }
fi

list="$work/prints.txt"
: >"$list"
for set in fvc2002_db1_b fvc2002_db3_b; do
  if [ -d "$prints/$set" ]; then ls "$prints/$set"/*.pgm >>"$list"; fi
done
if [ ! -s "$list" ]; then
  echo "wine check: no shared prints at $prints; checking the exports only"
fi

status=0
"$wine" "$windows_build/tests/windows/quorix_host_check.exe" "$windows_build/quorixc.dll" "$work/windows.tsv" \
  "modes=$modes" fpu=x87:027F "@$list" || status=1
"$wineserver" -w  # the server exits a few seconds after the last wine process
echo "wine check: the Windows run took $(($(date +%s) - started)) s"
[ $status -eq 0 ] || {
  echo "wine check: the host check failed under wine" >&2
  exit 1
}
[ -s "$list" ] || exit 0

"$linux_build/tests/windows/quorix_host_check" "$linux_build/libquorixc.so" "$work/linux.tsv" "modes=$modes" "@$list" || {
  echo "wine check: the host check failed on Linux" >&2
  exit 1
}

# Counts identical and different records per kind and mode; lists the first differing ones.
awk -F '\t' -v max_listed="$max_listed" '
  function results(line,   f) {
    split(line, f, "\t")
    if (f[1] == "fpcode") return "length " f[4]
    if (f[1] == "template") return "answers " f[4] ", length " f[6] ", quality " f[7]
    return "Verify " f[5] ", VerifyFPCode " f[6]
  }
  FNR == NR { linux[FNR] = $0; linux_lines = FNR; next }
  {
    key = $1 " mode " $2
    if (!(key in same)) { order[++keys] = key; same[key] = 0; differ[key] = 0 }
    if ($0 == linux[FNR]) { same[key]++ }
    else {
      differ[key]++
      if (++listed <= max_listed) printf "  differs: %s %s (Linux: %s; Windows: %s)\n", key, $3, results(linux[FNR]), results($0)
    }
    windows_lines = FNR
  }
  END {
    if (windows_lines != linux_lines) printf "  differs: %d Linux records, %d Windows records\n", linux_lines, windows_lines
    for (k = 1; k <= keys; k++) {
      printf "  %-16s %4d identical, %4d different\n", order[k], same[order[k]], differ[order[k]]
      total_same += same[order[k]]; total_differ += differ[order[k]]
    }
    printf "wine check: Windows and Linux records: %d identical, %d different\n", total_same, total_differ
    if (total_differ > 0 || windows_lines != linux_lines) exit 1
  }' "$work/linux.tsv" "$work/windows.tsv" || {
  echo "wine check: the Windows and Linux records differ" >&2
  exit 1
}

# The pair matcher, from the same FP codes (made by the Linux tool) on both builds: integer
# arithmetic only, so a single different similarity fails.
codes="$work/pair_codes"
rm -rf "$codes"
pair_list="$work/pair_codes.txt"
: >"$pair_list"
for set in fvc2002_db1_b fvc2002_db3_b; do
  [ -d "$prints/$set" ] || continue
  "$linux_build/tools/quorix" extract "$prints/$set"/*.pgm -o "$codes/$set" >/dev/null
  ls "$codes/$set"/*.fpc >>"$pair_list"
done
"$wine" "$windows_build/tests/windows/quorix_pair_check.exe" "$work/pairs_windows.tsv" "@$pair_list" || {
  echo "wine check: the pair check failed under wine" >&2
  exit 1
}
"$wineserver" -w
"$linux_build/tests/windows/quorix_pair_check" "$work/pairs_linux.tsv" "@$pair_list" || {
  echo "wine check: the pair check failed on Linux" >&2
  exit 1
}
if ! cmp -s "$work/pairs_linux.tsv" "$work/pairs_windows.tsv"; then
  diff "$work/pairs_linux.tsv" "$work/pairs_windows.tsv" | head -20
  echo "wine check: pair matcher similarities differ between Windows and Linux" >&2
  exit 1
fi
echo "wine check: pair matcher similarities: $(wc -l <"$work/pairs_linux.tsv") identical on Windows and Linux"
