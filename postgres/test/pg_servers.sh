# Local PostgreSQL servers for the extension's tests, shard recipe and benchmark (sourced).
# Each server is a fresh cluster in a folder of the build, listening on 127.0.0.1 only (no Unix
# socket), with trust authentication for the local superuser `quorix`. PostgreSQL refuses to run
# as root, so under root (CI) the server runs as the unprivileged `postgres` user (created by
# Debian's postgresql package) and owns its data folder.

PG_BINDIR="$(pg_config --bindir)"
PG_SUPERUSER=quorix

# Runs a server program as the user the servers run as.
pg_as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# pg_reachable_dir DIR: DIR (created) when the server user can reach it, otherwise a new folder
# under /tmp: a clone inside a folder closed to other users (/root) is out of the unprivileged
# server's reach, and the server reads its data folder and the files the tests COPY from there.
pg_reachable_dir() {
  mkdir -p "$1"
  if [ "$(id -u)" -ne 0 ] || runuser -u postgres -- test -x "$1"; then
    echo "$1"
    return
  fi
  local dir
  dir="$(mktemp -d /tmp/quorix-pg.XXXXXX)"
  chmod 755 "$dir"
  echo "$dir"
}

# A TCP port on 127.0.0.1 that nothing listens on now.
pg_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# pg_server_init DIR: a new cluster in DIR (removed first).
pg_server_init() {
  local dir="$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$dir"
  fi
  chmod 700 "$dir"
  pg_as_server_user "$PG_BINDIR/initdb" -D "$dir" -U "$PG_SUPERUSER" --auth=trust --no-sync -E UTF8 --locale=C \
    >"$dir.initdb.log" 2>&1 || { cat "$dir.initdb.log" >&2; return 1; }
}

# pg_server_start DIR PORT [SETTING=VALUE...]: starts the cluster in DIR and waits until it accepts connections.
pg_server_start() {
  local dir="$1" port="$2"
  shift 2
  local options="-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories= -c fsync=off"
  for setting in "$@"; do
    options+=" -c $setting"
  done
  pg_as_server_user "$PG_BINDIR/pg_ctl" -D "$dir" -l "$dir/server.log" -o "$options" -w -t 60 start >/dev/null ||
    { cat "$dir/server.log" >&2; return 1; }
}

# pg_server_stop DIR: stops the cluster in DIR if it runs.
pg_server_stop() {
  local dir="$1"
  if [ -f "$dir/postmaster.pid" ]; then
    pg_as_server_user "$PG_BINDIR/pg_ctl" -D "$dir" -m fast -w stop >/dev/null 2>&1 || true
  fi
}

# pg_psql PORT DB ARGS...: psql as the superuser, on 127.0.0.1, stopping at the first error.
pg_psql() {
  local port="$1" db="$2"
  shift 2
  "$PG_BINDIR/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$PG_SUPERUSER" -d "$db" "$@"
}

# Prepares a run named NAME in BUILD: sets `work` to a fresh folder the server user can reach and
# `started` to no servers, stops every server added to `started` (and removes a temporary `work`)
# when the script exits, however it exits, then installs the extension and writes the reference
# records of the shared prints that the SQL compares with, in the modes given (2 and 1 unless named).
pg_prepare_run() {
  local build=$1 name=$2 shared=$3
  shift 3
  local modes=("$@")
  [ ${#modes[@]} -gt 0 ] || modes=(2 1)
  rm -rf "$build/postgres/$name"
  work="$(pg_reachable_dir "$build/postgres/$name")"
  chmod 755 "$work"
  started=()
  trap pg_stop_started EXIT
  "$build/postgres/quorix_pg_reference" "$shared" "$work/reference" "${modes[@]}"
  chmod -R a+rX "$work/reference"
  "$(dirname "${BASH_SOURCE[0]}")/install_extension.sh" "$build"
}

pg_stop_started() {
  for dir in "${started[@]}"; do pg_server_stop "$dir"; done
  case "$work" in /tmp/quorix-pg.*) rm -rf "$work" ;; esac
}
