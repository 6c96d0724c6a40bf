#!/usr/bin/env bash
# Memory over many calls: one backend runs every SQL function CALLS times (the image-processing
# ones CALLS / 1000 times, errors CALLS / 100 times) in two rounds after a warm-up; its resident
# size must not grow from the first round to the second. Needs the tables of the SQL tests.
#
# Usage: memory_check.sh PORT DB CALLS [ALLOWED_GROWTH_KB]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/pg_servers.sh"
port="$1" db="$2" calls="$3" allowed="${4:-512}"

pg_psql "$port" "$db" -v calls="$calls" -v allowed="$allowed" <<'SQL'
SELECT template AS t FROM templates WHERE set = 'fvc2002_db1_b' AND finger = 101 AND mode = 2 \gset
SELECT fp_code AS f FROM fp_codes WHERE set = 'fvc2002_db1_b' AND finger = 101 AND impression = 6 AND mode = 2 \gset
SELECT image AS i, width AS w, height AS h FROM prints WHERE set = 'fvc2002_db1_b' AND finger = 101 AND impression = 6 \gset
CREATE TEMP TABLE probes AS
SELECT image, width, height FROM prints WHERE set = 'fvc2002_db1_b' AND finger = 102 AND impression IN (1, 2);
CREATE FUNCTION pg_temp.rss_kb() RETURNS bigint LANGUAGE sql AS
  $$ SELECT (regexp_match(pg_read_file('/proc/self/status'), 'VmRSS:\s+(\d+)'))[1]::bigint $$;
CREATE FUNCTION pg_temp.round(n bigint, t bytea, f bytea, i bytea, w int, h int) RETURNS void LANGUAGE plpgsql AS $$
DECLARE ignored bigint; bad bytea := set_byte(t, 100, get_byte(t, 100) # 1);
BEGIN
  -- The per-row functions, n times each.
  PERFORM count(quorix_identify_score(i, w, h, t)) FROM generate_series(1, n);
  PERFORM count(quorix_identify_score(f, t)) FROM generate_series(1, n);
  PERFORM count(quorix_verify_fp_code(f, t)) FROM generate_series(1, n);
  PERFORM count(quorix_template_quality(t)) FROM generate_series(1, n);
  PERFORM count(quorix_template_check(t)) FROM generate_series(1, n);
  -- Image processing and probe changes, n / 1000 times each.
  PERFORM count(quorix_fp_code(i, w, h)) FROM generate_series(1, n / 1000);
  PERFORM count(quorix_verify(i, w, h, t)) FROM generate_series(1, n / 1000);
  PERFORM count(quorix_identify_score(p.image, p.width, p.height, t))
    FROM generate_series(1, n / 2000), probes p;
  PERFORM count(e) FROM (SELECT quorix_enroll(i, w, h) AS e FROM generate_series(1, n / 1000) g GROUP BY g / 6) x;
  -- Errors, each rolled back, n / 100 times.
  FOR k IN 1 .. n / 100 LOOP
    BEGIN
      ignored := quorix_identify_score(i, w, h, bad);
    EXCEPTION WHEN invalid_binary_representation THEN NULL;
    END;
  END LOOP;
END $$;
\o /dev/null
SELECT pg_temp.round(:calls / 10, :'t', :'f', :'i', :w, :h);
SELECT pg_temp.round(:calls, :'t', :'f', :'i', :w, :h);
SELECT pg_temp.rss_kb() AS after_first \gset
SELECT pg_temp.round(:calls, :'t', :'f', :'i', :w, :h);
SELECT pg_temp.rss_kb() AS after_second \gset
\o
\echo memory check: :calls calls per function and round; resident :after_first kB after the first round, :after_second kB after the second
SELECT :after_second - :after_first <= :allowed AS no_growth \gset
\if :no_growth
\else
\echo memory check: grew by more than :allowed kB
\quit 3
\endif
SQL
