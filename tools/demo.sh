#!/usr/bin/env bash
# `make demo`: the quorix tool's main job on the shared prints, explained as it runs: the minutiae
# of one print as a picture, enrolling a finger, a genuine and an impostor verification, the
# Template taken apart, the accuracy of the whole set, and one capture identified among all fingers.
# Usage: tools/demo.sh TOOL SHARED_DIR OUTPUT_DIR (the Makefile passes absolute paths).
set -euo pipefail

tool=$1
shared=$2
out=$3
root=$(cd "$(dirname "$0")/.." && pwd)
prints="$shared/data/fingerprints/fvc2002_db1_b"
threshold=25

if [ ! -d "$prints" ]; then
  echo "The shared prints are not at $prints: there is nothing to run the demo on."
  exit 0
fi
mkdir -p "$out"
rm -f "$out/101.tpl" "$out/101_1-minutiae.png"
shown_out=${out#"$root"/}

# Shows the command as a user would type it (prints named as in their folder, outputs relative to
# the repository), then runs it and shows its output with the same names.
run() {
  local shown="$*"
  printf '\n$ quorix %s\n' "${shown//$out/$shown_out}"
  "$tool" "$@" 2>&1 | sed "s|$out|$shown_out|g"
}

cd "$prints"  # so that the prints are named briefly
echo "quorix demo: $("$tool" --version)"
echo "Prints: $prints"
echo "  FVC2002 DB1 set B: 10 fingers x 8 captures, 388 x 374 grey; NNN_K.pgm is capture K of finger NNN."

echo
echo "1. What the library finds in one print: its minutiae, the ends and forks of the lines it traces."
run show 101_1.pgm -o "$out/101_1-minutiae.png" --skeleton
echo "Open $shown_out/101_1-minutiae.png to see them. The library traces the light lines of the image, which"
echo "on this print are the valleys between the dark ridges."

echo
echo "2. Enroll finger 101: its captures in order, until the library answers that the Template is complete."
run enroll 101_1.pgm 101_2.pgm 101_3.pgm 101_4.pgm 101_5.pgm 101_6.pgm 101_7.pgm 101_8.pgm -o "$out/101.tpl"
echo "The Template keeps the finger's 12 most stable minutiae with their distances and angles to each other:"
echo "no image and no positions, so the finger may lie anywhere on the sensor, turned any way."

echo
echo "3. Verify: a capture of finger 101 that enrollment did not use, then a capture of another finger."
echo "The score is the percentage of the Template's 12 minutiae found again; the library applies no threshold,"
echo "the caller does (here $threshold: on these prints impostors score 0)."
status=0
run verify 101_8.pgm "$out/101.tpl" --threshold $threshold || status=$?
echo "(exit status $status: accepted)"
status=0
run verify 102_1.pgm "$out/101.tpl" --threshold $threshold || status=$?
echo "(exit status $status: rejected)"

echo
echo "4. The Template, field by field (the first entries; 'quorix inspect' shows all twelve)."
printf '\n$ quorix inspect %s\n' "$shown_out/101.tpl"
inspected=$("$tool" inspect "$out/101.tpl" | sed "s|$out|$shown_out|g")
printf '%s\n' "$inspected" | sed -n '1,/^other entry/p'
printf '%s\n' "$inspected" | grep -E '^ +[0-9]+ ' | head -n 3 |
  awk '{ printf "  %2s %3s %-11s", $1, $2, $3; for (i = 4; i <= 8; ++i) printf " %s", $i; print " ..." }'
echo "  ..."

echo
echo "5. How accurate on prints like these, and how fast: the whole set evaluated. Each finger is enrolled"
echo "from its captures in order; its captures that enrollment did not need are then scored against its"
echo "own Template (genuine) and every other finger's (impostor)."
rm -f "$out/scores.csv" "$out/det.svg"
evaluation=$(cd .. && run evaluate fvc2002_db1_b --csv "$out/scores.csv" --plot "$out/det.svg")
printf '%s\n' "$evaluation"
echo "Open $shown_out/det.svg for the DET plot; $shown_out/scores.csv has every score."

echo
echo "6. Identify: one capture against the Templates of all ten fingers, best first."
rm -rf "$out/gallery"
mkdir -p "$out/gallery"
fingers=$(ls ./*_1.pgm | sed 's|^\./||; s|_1\.pgm$||')
printf '\n$ for f in %s; do quorix enroll ${f}_?.pgm -o %s/gallery/$f.tpl; done\n' "$(echo $fingers)" "$shown_out"
for finger in $fingers; do
  "$tool" enroll "$finger"_?.pgm -o "$out/gallery/$finger.tpl" >/dev/null
done
echo "($(ls "$out/gallery" | wc -l) Templates written)"
identified=$(run identify 106_5.pgm "$out/gallery" --top 3)
printf '%s\n' "$identified"

echo
echo "Summary on ${prints##*/}, mode 2:"
printf '%s\n' "$evaluation" | grep -E '^  (enrolled|genuine|impostor|EER|FNMR at FMR 0|FNMR at FMR 1 %) ' |
  sed -E 's/ \(.*//; s/^  /  /'
first=$(printf '%s\n' "$identified" | awk '$1 == "1" { print $3 " (score " $2 ")" }')
echo "  106_5.pgm identified as $first among $(ls "$out/gallery" | wc -l) Templates"

echo
echo "Next: '${tool#"$root"/} --help', and the README for the C and C++ APIs."
