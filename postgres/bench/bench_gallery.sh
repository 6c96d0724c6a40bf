#!/usr/bin/env bash
# One-to-many identification in PostgreSQL on a gallery of GALLERY Templates (copies of the
# Templates enrolled from the shared prints, under distinct ids): one server with its parallel
# workers against three shards (scripts/pg-shards.sh), as comparisons per second and as ratios to
# IdentifyFind's rate measured by quorix_bench in the same run. Then where the time goes: probe
# preparation, the scan alone, and the scoring. Finally the memory check over CALLS calls.
# Not part of `make test`: it takes minutes and a few GB of disk in the build folder.
#
# Usage: bench_gallery.sh BUILD_DIR   (environment: GALLERY=1000000 WORKERS=2 PROBES=5 CALLS=1000000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: bench_gallery.sh BUILD_DIR}" && pwd)"
shared="$(cd "$root/.." && pwd)/shared"
gallery_size="${GALLERY:-1000000}" workers="${WORKERS:-2}" probes="${PROBES:-5}" calls="${CALLS:-1000000}"
source "$root/postgres/test/pg_servers.sh"

# Mode 2 alone: the gallery's ids are made of set, finger and copy.
pg_prepare_run "$build" bench-run "$shared" 2

# The yardstick: microseconds per IdentifyFind, median over the shared probes, one thread.
find_us="$("$build/bench/quorix_bench" --benchmark_filter='BM_IdentifyFind/10000' --benchmark_color=false 2>/dev/null |
  awk '/^IdentifyFind, gallery 10 000/ { print $5 }')"
find_rate="$(awk -v us="$find_us" 'BEGIN { printf "%.0f", 1e6 / us }')"

ports=()
for name in server1 server2 server3; do
  pg_server_init "$work/$name"
  started+=("$work/$name")
  port="$(pg_free_port)"
  pg_server_start "$work/$name" "$port" shared_buffers=2GB max_worker_processes=16 max_parallel_workers=8 \
    "max_parallel_workers_per_gather=$workers" jit=off
  ports+=("$port")
done
p1="${ports[0]}"
for port in "${ports[@]}"; do pg_psql "$port" postgres -c "CREATE DATABASE shard"; done
pg_psql "$p1" postgres -c "CREATE DATABASE one_server" -c "CREATE DATABASE coordinator"
conninfo() { echo "host=127.0.0.1 port=$1 dbname=$2 user=$PG_SUPERUSER"; }
PATH="$PG_BINDIR:$PATH" "$root/scripts/pg-shards.sh" "$(conninfo "$p1" coordinator)" \
  "$(conninfo "${ports[0]}" shard)" "$(conninfo "${ports[1]}" shard)" "$(conninfo "${ports[2]}" shard)" >/dev/null

# Both galleries from the same rows; the probes are one impression of several fingers.
load="SELECT format('%s-%s-%s', t.set, t.finger, c) AS id, t.template
      FROM templates t, generate_series(1, ($gallery_size + 16) / 17) AS c ORDER BY c, t.set, t.finger
      LIMIT $gallery_size"
pg_psql "$p1" one_server <<SQL
CREATE EXTENSION quorix;
CREATE TABLE templates (set text, finger int, mode int, template quorix_template);
CREATE TABLE prints (set text, finger int, impression int, width int, height int, image bytea);
COPY templates FROM '$work/reference/templates.tsv';
COPY prints FROM '$work/reference/prints.tsv';
CREATE TABLE probes AS SELECT * FROM prints WHERE impression = 7 ORDER BY set, finger LIMIT $probes;
CREATE TABLE gallery (id text PRIMARY KEY, template quorix_template NOT NULL);
INSERT INTO gallery $load;
VACUUM ANALYZE gallery;
SQL
# Into the shards through the coordinator: tuple routing, batched inserts over postgres_fdw.
load_start=$(date +%s.%N)
pg_psql "$p1" coordinator <<SQL
CREATE TABLE templates (set text, finger int, mode int, template quorix_template);
COPY templates FROM '$work/reference/templates.tsv';
INSERT INTO gallery $load;
SQL
load_seconds=$(echo "$(date +%s.%N) - $load_start" | bc)
for port in "${ports[@]}"; do pg_psql "$port" shard -c "VACUUM ANALYZE gallery"; done

# Seconds for each probe of a query (the probe's image, width and height as :i, :w, :h), then the
# median; SETUP runs first, untimed.
median_seconds() {
  local port="$1" db="$2" query="$3" setup="${4:-}"
  {
    echo "$setup"
    echo '\timing on'
    for ((k = 0; k < probes; k++)); do
      pg_psql "$p1" one_server -At -c "SELECT format('\\set i ''\\\\x%s''', encode(image, 'hex')), format('\\set w %s', width),
        format('\\set h %s', height) FROM probes ORDER BY set, finger OFFSET $k LIMIT 1" | tr '|' '\n'
      echo "\\o /dev/null"
      echo "$query;"
      echo "\\o"
    done
  } | pg_psql "$port" "$db" | awk '/^Time:/ { print $2 / 1000 }' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

scored="SELECT id, quorix_identify_score(:'i'::bytea, :w, :h, template) AS score FROM gallery
        ORDER BY score DESC, id LIMIT 10"
serial=$(median_seconds "$p1" one_server "$scored" "SET max_parallel_workers_per_gather = 0;")
parallel=$(median_seconds "$p1" one_server "$scored")
scan_serial=$(median_seconds "$p1" one_server "SELECT max(length(template)) FROM gallery WHERE :w > 0" \
  "SET max_parallel_workers_per_gather = 0;")
probe_prepare=$(median_seconds "$p1" one_server "SELECT quorix_identify_score(:'i'::bytea, :w, :h, template)
  FROM gallery LIMIT 1")
sharded=$(median_seconds "$p1" coordinator "SELECT * FROM quorix_sharded_search(:'i'::bytea, :w, :h, 10)")
sharded_planning=$(median_seconds "$p1" coordinator \
  "SELECT pg_temp.plan(quorix_sharded_search_query(format('quorix_identify_score(%L::bytea, %s, %s, template)',
     :'i'::bytea, :w, :h), 10))" \
  "CREATE FUNCTION pg_temp.plan(query text) RETURNS void LANGUAGE plpgsql AS \$\$ BEGIN EXECUTE 'EXPLAIN ' || query; END \$\$;")
shard_alone=$(median_seconds "${ports[1]}" shard "$scored")

rows_per_shard="$(for port in "${ports[@]}"; do pg_psql "$port" shard -At -c "SELECT count(*) FROM gallery"; done |
  tr '\n' ' ')"
planned="$(pg_psql "$p1" one_server -At -c "EXPLAIN SELECT id, quorix_identify_score('\\x00'::bytea, 1, 1, template) AS s
  FROM gallery ORDER BY s DESC, id LIMIT 10" | grep -o 'Workers Planned: [0-9]*' | grep -o '[0-9]*' || echo 0)"
shard_rows="$(pg_psql "${ports[1]}" shard -At -c "SELECT count(*) FROM gallery")"

report() {
  local title="$1" seconds="$2" processes="$3" rows="${4:-$gallery_size}"
  awk -v t="$title" -v s="$seconds" -v p="$processes" -v n="$rows" -v r="$find_rate" 'BEGIN {
    rate = n / s
    printf "%-44s %8.3f s %12.0f /s %10.0f /s per process %6.2f x IdentifyFind %5.2f per process\n",
      t, s, rate, rate / p, rate / r, rate / r / p }'
}
echo
echo "== PostgreSQL identification, gallery of $gallery_size Templates (median over $probes probes) =="
echo "yardstick: IdentifyFind ${find_us} us (${find_rate} per second, one thread, quorix_bench, this run)"
report "one server, serial scan" "$serial" 1
report "one server, $planned parallel workers + leader" "$parallel" $((planned + 1))
report "three shards (async postgres_fdw)" "$sharded" 3
report "one shard alone ($shard_rows rows, serial)" "$shard_alone" 1 "$shard_rows"
echo "rows per shard: $rows_per_shard; loading the shards through the coordinator: ${load_seconds%.*} s"
echo "where the time goes (one server, serial):"
awk -v scan="$scan_serial" -v total="$serial" -v prep="$probe_prepare" -v n="$gallery_size" -v us="$find_us" 'BEGIN {
  printf "  scan and read the Templates, no scoring: %.3f s (%.2f us per row)\n", scan, scan * 1e6 / n
  printf "  probe preparation (one row scored):     %.3f s\n", prep
  printf "  scoring: %.3f s = %.2f us per row = %.2f x IdentifyFind\n", total - scan - prep,
    (total - scan - prep) * 1e6 / n, (total - scan - prep) * 1e6 / n / us }'
awk -v sharded="$sharded" -v alone="$shard_alone" -v planning="$sharded_planning" 'BEGIN {
  printf "three shards: %.3f s; one shard alone takes %.3f s; planning on the coordinator (remote estimates) %.3f s\n",
    sharded, alone, planning }'

if [ "$calls" -gt 0 ]; then
  pg_psql "$p1" one_server -c "CREATE TABLE fp_codes (set text, finger int, impression int, mode int, fp_code bytea)" \
    -c "COPY fp_codes FROM '$work/reference/fp_codes.tsv'"
  "$root/postgres/test/memory_check.sh" "$p1" one_server "$calls" 1024
fi
