#!/usr/bin/env bash
# Installs a build into a temporary prefix and uses it as an outside project would: the examples
# built with find_package, with pkg-config alone and with add_subdirectory, each run on a shared
# set; the installed libraries' exports and the installed tool checked. Any failure fails.
#
# Every program's output on the shared set must equal the C program's (same records, same scores).
#
# Usage: examples/run_examples.sh BUILD_DIR [SHARED_DIR]   (PYTHON: the interpreter, python3)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
shared="${2:-$root/../shared}"
set_dir="$shared/data/fingerprints/fvc2002_db1_b"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
jobs=3
python="${PYTHON:-python3}"

step() { printf '== %s\n' "$*"; }

step "install into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$(dirname "$(find "$prefix" -name libquorix.so.1 | head -n 1)")"

step "exports of the installed libraries"
classic="$(nm -D --defined-only "$libdir/libquorixc.so.1" | awk '$2 == "T" {print $3}' | sort | tr '\n' ' ')"
expected="CreateFPCode CreateTemplate GetLengthTemplate GetQualityTemplate IdentifyFind IdentifyInit InitQuorix Verify VerifyFPCode VersionQuorix "
[ "$classic" = "$expected" ] || { echo "libquorixc.so.1 exports: $classic" >&2; exit 1; }
others="$(nm -D --defined-only "$libdir/libquorix.so.1" | awk '{print $3}' | grep -v -e '^quorix_' -e '^QUORIX_' || true)"
[ -z "$others" ] || { echo "libquorix.so.1 exports other names: $others" >&2; exit 1; }
"$prefix/bin/quorix" --version
# The man page goes in compressed, and man finds it there.
gzip -t "$prefix/share/man/man1/quorix.1.gz"
if command -v man >/dev/null; then
  [ "$(man -M "$prefix/share/man" -w quorix)" = "$prefix/share/man/man1/quorix.1.gz" ]
fi

run() {  # run PROGRAM...: on the shared set when it is there, its output the same as the first's
  if [ ! -d "$set_dir" ]; then
    echo "(shared prints absent: $1 built, not run)"
    return
  fi
  "$@" "$set_dir" >"$work/output"
  tail -n 1 "$work/output"
  if [ -e "$work/expected" ]; then
    diff -u "$work/expected" "$work/output" || { echo "$1: other results than the C program's" >&2; exit 1; }
  else
    mv "$work/output" "$work/expected"
  fi
}

step "examples with find_package(quorix)"
cmake -S "$root/examples" -B "$work/find_package" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/find_package" -j "$jobs" >/dev/null
for program in identify_folder_c identify_folder_cpp identify_folder_c_static; do
  run "$work/find_package/$program"
done

step "examples with pkg-config alone (shared, then static)"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$root/examples/c/identify_folder.c" $(pkg-config --cflags --libs quorix) \
  -Wl,-rpath,"$libdir" -o "$work/c_pkg_config"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror "$root/examples/cpp/identify_folder.cpp" $(pkg-config --cflags --libs quorix) \
  -Wl,-rpath,"$libdir" -o "$work/cpp_pkg_config"
# The static archive with what `pkg-config --static` adds for it (SQLite, the C++ runtime); the
# shared library, also named there, is dropped again as unneeded.
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$root/examples/c/identify_folder.c" $(pkg-config --cflags quorix) \
  -Wl,--as-needed -l:libquorix.a $(pkg-config --static --libs quorix) -o "$work/c_pkg_config_static"
if readelf -d "$work/c_pkg_config_static" | grep -q 'NEEDED.*libquorix'; then
  echo "c_pkg_config_static: linked the shared library, not the archive" >&2
  exit 1
fi
run "$work/c_pkg_config"
run "$work/cpp_pkg_config"
run "$work/c_pkg_config_static"

step "the library inside another project (add_subdirectory)"
mkdir -p "$work/outer"
cat >"$work/outer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(outer LANGUAGES C CXX)
add_subdirectory("$root" quorix)
add_executable(outer_c "$root/examples/c/identify_folder.c")
target_link_libraries(outer_c PRIVATE quorix::quorix)
CMAKE
cmake -S "$work/outer" -B "$work/outer/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/outer/build" -j "$jobs" --target outer_c >/dev/null
run "$work/outer/build/outer_c"
step "the Python package installed offline (pip) and its example"
"$python" -m venv --system-site-packages "$work/venv"
# From a copy: building the package writes into the folder it is built from.
cp -r "$root/python" "$work/python"
PIP_NO_INDEX=1 "$work/venv/bin/python" -m pip install --quiet --no-build-isolation "$work/python"
(cd "$work" && QUORIX_LIBRARY="$libdir/libquorix.so.1" run "$work/venv/bin/python" "$root/examples/python/identify_folder.py")
step "done"
