#!/usr/bin/env bash
# The shard recipe on three local servers: scripts/pg-shards.sh spreads a gallery over them (the
# first also holds the coordinator), and the sharded search must return exactly the ranking of one
# server holding every row, with the score function inside every shard's remote SQL. Needs the
# reference tables of the SQL tests in database quorix_regress on the first server.
#
# Usage: shards_check.sh WORK_DIR FIRST_SERVER_PORT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/pg_servers.sh"
work="$1" port1="$2"

started=()
stop_all() {
  for dir in "${started[@]}"; do pg_server_stop "$dir"; done
}
trap stop_all EXIT

ports=("$port1")
for name in shard2 shard3; do
  pg_server_init "$work/$name"
  started+=("$work/$name")
  port="$(pg_free_port)"
  pg_server_start "$work/$name" "$port"
  ports+=("$port")
done

conninfo() { echo "host=127.0.0.1 port=$1 dbname=$2 user=$PG_SUPERUSER"; }
pg_psql "$port1" postgres -c "CREATE DATABASE coordinator" -c "CREATE DATABASE shard"
for port in "${ports[@]:1}"; do pg_psql "$port" postgres -c "CREATE DATABASE shard"; done
PATH="$PG_BINDIR:$PATH" "$root/scripts/pg-shards.sh" "$(conninfo "$port1" coordinator)" \
  "$(conninfo "${ports[0]}" shard)" "$(conninfo "${ports[1]}" shard)" "$(conninfo "${ports[2]}" shard)"

# The same gallery on one server (a local table of the coordinator's database) and spread over
# the shards: copies of every Template under distinct ids, so that equal scores are common and
# their order by id matters. The probes are prints of both sets.
pg_psql "$port1" quorix_regress -c "COPY (
  SELECT format('%s-%s-%s', t.set, t.finger, c), t.template FROM templates t, generate_series(1, 30) AS c
  WHERE t.mode = 2) TO STDOUT" | pg_psql "$port1" coordinator -c "COPY gallery FROM STDIN"
pg_psql "$port1" quorix_regress -c "COPY (
  SELECT set, finger, impression, width, height, image FROM prints
  WHERE (finger, impression) IN ((101, 6), (104, 8), (105, 7), (110, 5))) TO STDOUT" |
  pg_psql "$port1" coordinator -c "
    CREATE TABLE probes (set text, finger int, impression int, width int, height int, image bytea);
    CREATE TABLE one_server_gallery AS SELECT * FROM gallery;
    COPY probes FROM STDIN"

status=0
different="$(pg_psql "$port1" coordinator -At <<'SQL'
SELECT count(*) AS probes,
       count(*) FILTER (WHERE one_server IS DISTINCT FROM sharded OR one_server IS NULL) AS different,
       count(*) FILTER (WHERE one_server_fp IS DISTINCT FROM sharded_fp OR one_server_fp IS NULL) AS fp_different
FROM (SELECT *, quorix_fp_code(image, width, height) AS fp_code FROM probes) p,
  LATERAL (SELECT string_agg(id || ':' || score, ' ' ORDER BY score DESC, id) AS one_server FROM (
             SELECT id, quorix_identify_score(p.image, p.width, p.height, template) AS score
             FROM one_server_gallery ORDER BY score DESC, id LIMIT 25) best) s,
  LATERAL (SELECT string_agg(id || ':' || score, ' ' ORDER BY score DESC, id) AS sharded
           FROM quorix_sharded_search(p.image, p.width, p.height, 25)) r,
  LATERAL (SELECT string_agg(id || ':' || score, ' ' ORDER BY score DESC, id) AS one_server_fp FROM (
             SELECT id, quorix_identify_score(p.fp_code, template) AS score
             FROM one_server_gallery ORDER BY score DESC, id LIMIT 25) best) sf,
  LATERAL (SELECT string_agg(id || ':' || score, ' ' ORDER BY score DESC, id) AS sharded_fp
           FROM quorix_sharded_search(p.fp_code, 25)) rf;
SQL
)"
if [ "$different" != "8|0|0" ]; then
  echo "shards: sharded and one-server rankings differ (probes|different|with FP codes: $different)" >&2
  status=1
fi

# Every shard scores, sorts and cuts its own rows: the score function and the LIMIT are in each
# foreign scan's remote SQL, and the three scans are asynchronous.
plan="$(pg_psql "$port1" coordinator -At <<'SQL'
CREATE TEMP TABLE plan_lines (line text);
DO $$
DECLARE line text;
BEGIN
  FOR line IN EXECUTE 'EXPLAIN (VERBOSE, COSTS OFF) ' ||
      quorix_sharded_search_query('quorix_identify_score(''\x00''::bytea, 1, 1, template)', 5) LOOP
    INSERT INTO plan_lines VALUES (line);
  END LOOP;
END $$;
SELECT line FROM plan_lines;
SQL
)"
remote_with_score="$(grep -c 'Remote SQL: SELECT .*ORDER BY public.quorix_identify_score(.* LIMIT 5' <<<"$plan" || true)"
async_scans="$(grep -c 'Async Foreign Scan' <<<"$plan" || true)"
if [ "$remote_with_score" -ne 3 ] || [ "$async_scans" -ne 3 ]; then
  echo "shards: expected the score function and LIMIT in 3 remote queries of 3 asynchronous scans:" >&2
  echo "$plan" >&2
  status=1
fi
rows="$(for port in "${ports[@]}"; do pg_psql "$port" shard -At -c "SELECT count(*) FROM gallery"; done | tr '\n' ' ')"
echo "shards: rows per shard: $rows; probes|rankings different|with FP codes: $different; sharded = one server: $([ $status -eq 0 ] && echo yes || echo no)"
exit $status
