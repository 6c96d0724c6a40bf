#!/usr/bin/env bash
# The Debian packages of `make package` on a fresh Debian bookworm: mmdebstrap makes a minimal
# system (essential packages and apt) from Debian's mirror, apt-get installs the packages there from
# their files (pulling in what they depend on from the mirror, as a user's machine would), and then,
# inside that system: the tool enrolls, verifies and identifies; the Python example runs on the
# Python package; the C example builds against the -dev package with pkg-config alone and runs, then
# against the static archive (with pkg-config --static, and with find_package), which shows that the
# -dev package depends on everything linking the archive needs; and all must print the same results. Nothing is left behind (the system is made, used and
# thrown away by mmdebstrap). Needs root and Debian's mirror; `make test-deb` runs it, `make test`
# does not.
#
# usage: tests/package/deb_install_check.sh BUILD_DIR SHARED_DIR [SUITE]
set -euo pipefail

build=$(cd "$1" && pwd)
shared=$2
suite=${3:-bookworm}
root=$(cd "$(dirname "$0")/../.." && pwd)
prints="$shared/data/fingerprints/fvc2002_db1_b"

if [ ! -d "$prints" ]; then
  echo "deb install check: no shared prints at $prints; skipping"
  exit 0
fi
shopt -s nullglob
debs=("$build"/packages/*.deb)
if [ ${#debs[@]} -eq 0 ]; then
  echo "deb install check: no packages in $build/packages (run make package)" >&2
  exit 1
fi

# What goes into the fresh system: the packages, the examples and three fingers' prints.
stage="$build/deb-install"
rm -rf "$stage"
mkdir -p "$stage/prints"
cp "${debs[@]}" "$stage/"
cp "$root/examples/python/identify_folder.py" "$root/examples/c/identify_folder.c" "$stage/"
cp "$prints"/10[1-3]_*.pgm "$stage/prints/"

# The commands run inside the fresh system, as a user would type them.
cat >"$stage/inside.sh" <<'INSIDE'
set -eu
export DEBIAN_FRONTEND=noninteractive
cd /check
echo "== apt-get install ./*.deb"
# Recommended packages too (numpy for the Python package), as apt does on a standard installation;
# mmdebstrap's minimal system turns them off.
apt-get install -y -qq -o APT::Install-Recommends=true ./*.deb >apt.log 2>&1 || { cat apt.log; exit 1; }
dpkg-query -W -f '${Package} ${Version}\n' libquorix1 libquorix-dev quorix-tools python3-quorix
echo "== the tool"
quorix --version
quorix enroll prints/101_1.pgm prints/101_2.pgm prints/101_3.pgm prints/101_4.pgm prints/101_5.pgm -o 101.tpl
quorix verify prints/101_8.pgm 101.tpl
if quorix verify prints/102_1.pgm 101.tpl --threshold 25; then
  echo "an impostor was accepted" >&2
  exit 1
fi
gzip -t /usr/share/man/man1/quorix.1.gz  # the man page, compressed (man itself is not in a minimal system)
echo "== the Python example on the Python package"
python3 identify_folder.py prints >python.txt
cat python.txt
echo "== the C example against the -dev package, with pkg-config alone"
apt-get install -y -qq gcc pkg-config libc6-dev >>apt.log 2>&1 || { cat apt.log; exit 1; }
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -Werror identify_folder.c $(pkg-config --cflags --libs quorix) -o identify_folder_c
./identify_folder_c prints >c.txt
cat c.txt
cmp c.txt python.txt || { echo "the Python example and the C example disagree" >&2; exit 1; }
echo "== the C example against the static archive: libquorix-dev's dependencies are all it needs"
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -Werror identify_folder.c $(pkg-config --cflags quorix) \
  -Wl,--as-needed -l:libquorix.a $(pkg-config --static --libs quorix) -o identify_folder_static
./identify_folder_static prints >static.txt
cmp c.txt static.txt || { echo "the C example linked statically disagrees" >&2; exit 1; }
echo "== the same with find_package(quorix) and quorix::quorix_static"
apt-get install -y -qq cmake make >>apt.log 2>&1 || { cat apt.log; exit 1; }
mkdir cmake_static
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(static_c LANGUAGES C)' \
  'find_package(quorix REQUIRED)' 'add_executable(identify_folder ../identify_folder.c)' \
  'target_link_libraries(identify_folder PRIVATE quorix::quorix_static)' >cmake_static/CMakeLists.txt
cmake -S cmake_static -B cmake_static/build >/dev/null
cmake --build cmake_static/build >/dev/null
cmake_static/build/identify_folder prints >cmake_static.txt
cmp c.txt cmake_static.txt || { echo "the C example linked statically with CMake disagrees" >&2; exit 1; }
INSIDE

echo "deb install check: ${#debs[@]} packages into a fresh Debian $suite"
started=$(date +%s)
# The hooks' $1 is the new system's root, which mmdebstrap passes them.
# shellcheck disable=SC2016
mmdebstrap --variant=apt --mode=root --format=null --quiet \
  --customize-hook='mkdir "$1/check"' \
  --customize-hook="sync-in '$stage' /check" \
  --customize-hook='chroot "$1" sh /check/inside.sh' \
  "$suite" /dev/null
rm -rf "$stage"
echo "deb install check: passed in $(($(date +%s) - started)) s"
