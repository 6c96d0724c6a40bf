#!/usr/bin/env bash
# The extension against a real PostgreSQL 15: installs the built extension, starts a server of
# its own on a free port of 127.0.0.1, runs the SQL tests (pg_regress), the memory check and the
# three-server shard check, and stops every server it started, also when a test fails.
#
# Usage: run_tests.sh BUILD_DIR   (the CMake build folder holding postgres/)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run_tests.sh BUILD_DIR}" && pwd)"
shared="$(cd "$root/.." && pwd)/shared"
source "$here/pg_servers.sh"

if [ ! -d "$shared/data/fingerprints" ]; then
  echo "postgres tests: skipped ($shared/data/fingerprints is absent)"
  exit 0
fi

pg_prepare_run "$build" test-run "$shared"

port="$(pg_free_port)"
pg_server_init "$work/single"
started+=("$work/single")
pg_server_start "$work/single" "$port" max_worker_processes=8 max_parallel_workers=4

pg_psql "$port" postgres -c "CREATE DATABASE quorix_regress"

status=0
"$(pg_config --pgxs | xargs dirname)/../test/regress/pg_regress" --use-existing --host=127.0.0.1 --port="$port" \
  --user="$PG_SUPERUSER" --inputdir="$here" --outputdir="$work" --dbname=quorix_regress \
  --schedule="$here/schedule" || { status=1; cat "$work/regression.diffs" >&2 || true; }

"$here/memory_check.sh" "$port" quorix_regress 100000 || status=1

"$here/shards_check.sh" "$work" "$port" || status=1
exit $status
