#!/usr/bin/env bash
# Installs with apt-get what a fresh Debian machine lacks for building and testing; does nothing
# when everything is present. `install-deps.sh demo` installs only what the library and the tool
# need (compiler, CMake, image libraries, SQLite), for `make demo`; `install-deps.sh memcheck` adds
# valgrind, which only `make memcheck` needs; `install-deps.sh deb` adds mmdebstrap for `make test-deb`;
# `install-deps.sh bindings` adds a JDK with JNA and Mono for `make test-bindings`.
# `install-deps.sh cross` adds the aarch64 and s390x cross toolchains and qemu-user, which only the
# cross stages of `make test` need.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_file() { [ -e "$1" ]; }
have_glob() { compgen -G "$1" >/dev/null; }

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd make || need+=(make)
# The quorix tool's image files: stb_image / stb_image_write and libtiff.
have_file /usr/include/stb/stb_image.h || need+=(libstb-dev)
have_glob '/usr/include/*/tiffio.h' || have_file /usr/include/tiffio.h || need+=(libtiff-dev)
# The gallery file: SQLite.
have_file /usr/include/sqlite3.h || need+=(libsqlite3-dev)

# Everything else is for the tests, the other targets and the packages.
if [ "${1:-}" != demo ]; then
  # The layer and format checks of `make test`.
  have_cmd python3 || need+=(python3)
  have_cmd clang-format || need+=(clang-format)
  have_file /usr/include/gtest/gtest.h || need+=(libgtest-dev)
  have_file /usr/include/gmock/gmock.h || need+=(libgmock-dev)
  have_file /usr/include/benchmark/benchmark.h || need+=(libbenchmark-dev)
  # GNU MPFR: the reference the library's own exp, sin, cos and atan2 are tested against.
  have_file /usr/include/mpfr.h || need+=(libmpfr-dev)
  # The examples run against an installed copy are also built with pkg-config; `make package`
  # computes the packages' dependencies with dpkg-shlibdeps.
  have_cmd pkg-config || need+=(pkg-config)
  # The Python package's tests and example: Debian's python3 with numpy, pytest, venv and setuptools.
  /usr/bin/python3 -c "import numpy" 2>/dev/null || need+=(python3-numpy)
  /usr/bin/python3 -c "import pytest" 2>/dev/null || need+=(python3-pytest)
  /usr/bin/python3 -c "import ensurepip, setuptools" 2>/dev/null || need+=(python3-venv python3-setuptools)
  have_cmd dpkg-shlibdeps || need+=(dpkg-dev)
  # The Windows DLL: mingw-w64's GCC (posix threads) cross-builds it, wine64 runs its host check.
  have_cmd x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix)
  have_file /usr/lib/wine/wine64 || need+=(wine64)
  # The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
  have_cmd clang++ || need+=(clang)
  have_glob '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' || need+=(libclang-rt-14-dev)
  # The PostgreSQL extension: the server (with postgres_fdw) and its headers.
  have_cmd /usr/lib/postgresql/15/bin/postgres || need+=(postgresql-15)
  have_file /usr/include/postgresql/15/server/postgres.h || need+=(postgresql-server-dev-15)
fi
if [ "${1:-}" = cross ]; then
  have_cmd aarch64-linux-gnu-g++ || need+=(g++-aarch64-linux-gnu)
  have_cmd s390x-linux-gnu-g++ || need+=(g++-s390x-linux-gnu)
  { have_cmd qemu-aarch64 && have_cmd qemu-s390x; } || need+=(qemu-user)
fi
if [ "${1:-}" = memcheck ]; then
  have_cmd valgrind || need+=(valgrind)
fi
# `make test-deb` makes a fresh Debian system to install the packages in.
if [ "${1:-}" = deb ]; then
  have_cmd mmdebstrap || need+=(mmdebstrap)
fi
# `make test-bindings` runs the README's Java (JNA) and C# (P/Invoke) declarations on real runtimes.
if [ "${1:-}" = bindings ]; then
  { have_cmd javac && have_cmd java; } || need+=(default-jdk-headless)
  have_file /usr/share/java/jna.jar || need+=(libjna-java)
  have_cmd mcs || need+=(mono-mcs)
  have_cmd mono || need+=(mono-runtime)
fi

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${need[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: need root to install ${need[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}"
