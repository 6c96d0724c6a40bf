#!/usr/bin/env bash
# One-to-many identification over several PostgreSQL servers with PostgreSQL's own machinery: the
# coordinator's table `gallery` (id text, template quorix_template) is hash-partitioned by id into
# foreign tables, one per shard server, through postgres_fdw. Each shard server is listed with
# async_capable, so one query scans every shard at the same time, with the quorix extension in its
# `extensions` option, so the IMMUTABLE score function is shipped to the shards and each shard
# scores its own rows, with use_remote_estimate (see the search below) and with batch_size, so
# that rows inserted through the coordinator travel a thousand at a time.
#
# Usage: pg-shards.sh COORDINATOR SHARD...
#   Each argument is a libpq connection string, e.g. "host=10.0.0.2 port=5432 dbname=quorix user=quorix".
#   Every server needs the quorix extension installed; the coordinator also postgres_fdw (contrib).
#   The coordinator gets: the extensions, one foreign server and user mapping per shard (the
#   shard's user; add `password` to the mapping where the shard asks for one), the partitioned
#   table `gallery`, and the search functions
#     quorix_sharded_search(image bytea, width int, height int, top_k int, mode int DEFAULT 2)
#     quorix_sharded_search(fp_code bytea, top_k int)
#       RETURNS TABLE (id text, score int)
#   which ask every shard for its best top_k at once and merge them: the same ranking as one
#   server holding every row (score descending, ties by id).
#   Each shard gets the table `gallery` that holds its part. Running the script again with the
#   same arguments changes nothing already stored.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
coordinator="$1"
shift
shards=("$@")
count=${#shards[@]}

psql_on() {
  local conninfo="$1"
  shift
  psql -X -q -v ON_ERROR_STOP=1 -d "$conninfo" "$@"
}

# A libpq connection string's value for one key (host, port, dbname, user), or empty.
conninfo_value() {
  python3 -c 'import sys, shlex
for item in shlex.split(sys.argv[1]):
    key, _, value = item.partition("=")
    if key == sys.argv[2]: print(value)' "$1" "$2"
}

for shard in "${shards[@]}"; do
  psql_on "$shard" <<'SQL'
CREATE EXTENSION IF NOT EXISTS quorix;
CREATE TABLE IF NOT EXISTS gallery (id text PRIMARY KEY, template quorix_template NOT NULL);
SQL
done

psql_on "$coordinator" <<SQL
CREATE EXTENSION IF NOT EXISTS quorix;
CREATE EXTENSION IF NOT EXISTS postgres_fdw;
CREATE TABLE IF NOT EXISTS gallery (id text NOT NULL, template quorix_template NOT NULL) PARTITION BY HASH (id);
SQL

for ((i = 0; i < count; i++)); do
  options=""
  for key in host port dbname; do
    value="$(conninfo_value "${shards[$i]}" "$key")"
    if [ -n "$value" ]; then options+="$key '$value', "; fi
  done
  user="$(conninfo_value "${shards[$i]}" user)"
  psql_on "$coordinator" <<SQL
DO \$\$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_foreign_server WHERE srvname = 'quorix_shard_$i') THEN
    CREATE SERVER quorix_shard_$i FOREIGN DATA WRAPPER postgres_fdw
      OPTIONS ($options async_capable 'true', extensions 'quorix', use_remote_estimate 'true', batch_size '1000');
    CREATE USER MAPPING FOR CURRENT_USER SERVER quorix_shard_$i OPTIONS (user '${user:-$USER}');
  END IF;
END \$\$;
CREATE FOREIGN TABLE IF NOT EXISTS gallery_shard_$i PARTITION OF gallery
  FOR VALUES WITH (MODULUS $count, REMAINDER $i) SERVER quorix_shard_$i OPTIONS (table_name 'gallery');
SQL
done

# The search: every shard's own best top_k (scored, sorted and cut on the shard, so only top_k
# rows travel), all shards at once (an Append of asynchronous foreign scans: the OFFSET 0 keeps the
# planner from merging the shards' sorted outputs one shard after another), merged on the
# coordinator. Remote estimates make the planner see that sorting on the shard is the costly part,
# so it ships the LIMIT too. quorix_sharded_search_query gives the query for a score expression over
# the column `template` (for EXPLAIN).
psql_on "$coordinator" <<'SQL'
CREATE OR REPLACE FUNCTION quorix_sharded_search_query(score text, top_k int) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT format('SELECT id, score FROM (%s OFFSET 0) AS best ORDER BY score DESC, id LIMIT %s',
                string_agg(format('(SELECT id, %s AS score FROM %s ORDER BY 2 DESC, 1 LIMIT %s)',
                                  score, inhrelid::regclass, top_k),
                           ' UNION ALL ' ORDER BY inhrelid),
                top_k)
  FROM pg_inherits WHERE inhparent = 'gallery'::regclass
$$;
CREATE OR REPLACE FUNCTION quorix_sharded_search(image bytea, width int, height int, top_k int, mode int DEFAULT 2)
RETURNS TABLE (id text, score int) LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE quorix_sharded_search_query(
    format('quorix_identify_score(%L::bytea, %s, %s, template, %s)', image, width, height, mode), top_k);
END $$;
CREATE OR REPLACE FUNCTION quorix_sharded_search(fp_code bytea, top_k int)
RETURNS TABLE (id text, score int) LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN QUERY EXECUTE quorix_sharded_search_query(format('quorix_identify_score(%L::bytea, template)', fp_code),
                                                   top_k);
END $$;
SQL
echo "pg-shards: gallery spread over $count shard(s)"
