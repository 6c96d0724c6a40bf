#!/usr/bin/env bash
# A backend that never leaks: one connection calls quorix_verify_fp_code and quorix_identify_score
# (image and FP code probes) CALLS times each, and quorix_fp_code on a small image CALLS / 1000
# times, in ROUNDS rounds of separate statements, as a long-lived application connection would.
# After a warm-up and after every round the backend's resident memory is read from
# /proc/PID/status. Its private part (RssAnon: what a leak grows) goes up and down in a sawtooth
# of about 3.5 MB (the C library's allocator keeps freed blocks and gives them back in steps), so
# the check compares lows: the lowest reading of the second half of the rounds may exceed the
# lowest of the warm-up and the first half by at most ALLOWED_KB. A leak raises every low: four
# bytes a call would lift it by 6 MB over the 1.5 million calls between the halves. The warm-up is WARMUP
# short rounds: over the first few dozen statements that score many rows with an image probe, the
# heap grows by about 4 MB and then holds steady, which is no leak but would hide one. The
# arguments come from a table, so that every row calls the function and nothing is folded into a
# constant. Not part of `make test`: it takes minutes.
#
# Usage: soak.sh BUILD_DIR   (environment: CALLS=1000000 ROUNDS=10 WARMUP=30 ALLOWED_KB=4096)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: soak.sh BUILD_DIR}" && pwd)"
shared="$(cd "$root/.." && pwd)/shared"
calls="${CALLS:-1000000}" rounds="${ROUNDS:-10}" warmup="${WARMUP:-30}" allowed="${ALLOWED_KB:-4096}"
source "$here/pg_servers.sh"

if [ ! -d "$shared/data/fingerprints" ]; then
  echo "postgres soak: skipped ($shared/data/fingerprints is absent)"
  exit 0
fi

pg_prepare_run "$build" soak-run "$shared"

port="$(pg_free_port)"
pg_server_init "$work/server"
started+=("$work/server")
pg_server_start "$work/server" "$port"
pg_psql "$port" postgres -c "CREATE DATABASE soak"
PG_ABS_BUILDDIR="$work" pg_psql "$port" soak -f "$here/sql/setup.sql" >/dev/null

per_round=$((calls / rounds))
images=$((per_round / 1000 > 0 ? per_round / 1000 : 1))
# One session: the rounds, each followed by the backend's memory figures from /proc/PID/status.
{
  cat <<'SQL'
CREATE TABLE soak_input AS
SELECT t.template AS t, f.fp_code AS f, p.image AS i, p.width AS w, p.height AS h,
       substring(p.image FROM 1 FOR p.width * 120) AS small, 120 AS small_h
FROM templates t, fp_codes f, prints p
WHERE t.set = 'fvc2002_db1_b' AND t.finger = 101 AND t.mode = 2
  AND f.set = 'fvc2002_db1_b' AND f.finger = 101 AND f.impression = 6 AND f.mode = 2
  AND p.set = 'fvc2002_db1_b' AND p.finger = 101 AND p.impression = 6;
CREATE FUNCTION pg_temp.memory(field text) RETURNS bigint LANGUAGE sql AS
  $$ SELECT (regexp_match(pg_read_file('/proc/' || pg_backend_pid() || '/status'), field || ':\s+(\d+)'))[1]::bigint $$;
SELECT count(*) = 1 AS one_input FROM soak_input \gset
\if :one_input
\else
\echo soak: the input row is missing
\quit 3
\endif
SQL
  # round NAME CALLS IMAGES: each function over CALLS rows (quorix_fp_code over IMAGES), then the figures.
  round() {
    cat <<SQL
\\o /dev/null
SELECT count(quorix_verify_fp_code(s.f, s.t)) FROM generate_series(1, $2), soak_input s;
SELECT count(quorix_identify_score(s.i, s.w, s.h, s.t)) FROM generate_series(1, $2), soak_input s;
SELECT count(quorix_identify_score(s.f, s.t)) FROM generate_series(1, $2), soak_input s;
SELECT count(quorix_fp_code(s.small, s.w, s.small_h)) FROM generate_series(1, $3), soak_input s;
\\o
SELECT '$1', pg_temp.memory('VmRSS') AS rss_kb, pg_temp.memory('RssAnon') AS anon_kb;
SQL
  }
  for ((k = 1; k < warmup; k++)); do round warming 2000 2 | grep -v "^SELECT 'warming'"; done
  round warm-up 2000 2
  for ((r = 1; r <= rounds; r++)); do round "round $r" "$per_round" "$images"; done
} | pg_psql "$port" soak -At -F ' ' >"$work/rounds.txt"

echo "postgres soak: $((per_round * rounds)) calls of quorix_verify_fp_code and of quorix_identify_score (image"
echo "probe, FP code probe) each, $((images * rounds)) of quorix_fp_code, in $rounds rounds on one backend after"
echo "a warm-up of $warmup short rounds; the backend's resident memory:"
awk '{ printf "  %-9s VmRSS %7d kB, RssAnon %7d kB\n", $1 == "warm-up" ? "warm-up" : "round " $2, $(NF - 1), $NF }' \
  "$work/rounds.txt"
awk -v allowed="$allowed" -v rounds="$rounds" '
  function lower(low, value) { return low < 0 || value < low ? value : low }
  NR == 1 { first = $NF; early = -1; late = -1 }
  NR <= 1 + int(rounds / 2) { early = lower(early, $NF) }
  NR > 1 + int(rounds / 2) { late = lower(late, $NF) }
  $NF > highest { highest = $NF }
  END {
    growth = late - early
    printf "lowest private memory, second half of the rounds against the warm-up and first half: %+d kB", growth
    printf " (allowed %d kB); highest reading %+d kB over the warm-up\n", allowed, highest - first
    exit growth > allowed ? 1 : 0 }' "$work/rounds.txt" || { echo "postgres soak: the backend grew" >&2; exit 1; }
