#!/usr/bin/env bash
# Installs the built extension (quorix.so, quorix.control, quorix--*.sql from BUILD_DIR/postgres)
# into the server's extension folders, as PGXS's `make install` would. Needs write access there
# (root on CI).
set -euo pipefail
build="${1:?usage: install_extension.sh BUILD_DIR}/postgres"
libdir="$(pg_config --pkglibdir)"
extdir="$(pg_config --sharedir)/extension"
if [ ! -w "$libdir" ] || [ ! -w "$extdir" ]; then
  echo "install_extension: cannot write to $libdir and $extdir; run as root (sudo)" >&2
  exit 1
fi
install -m 755 "$build/quorix.so" "$libdir/quorix.so"
install -m 644 "$build/quorix.control" "$build"/quorix--*.sql "$extdir/"
