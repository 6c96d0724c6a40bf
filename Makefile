# Thin driver over CMake. `make test` and `make demo` each do the whole set-up on a fresh machine.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ROOT := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
SHARED := $(abspath $(ROOT)/../shared)
RELEASE := build/release
ASAN := build/asan
WINDOWS := build/windows

.PHONY: all deps build windows test test-release test-asan test-windows demo bench clean

all: build

deps:
	@scripts/install-deps.sh

$(RELEASE)/CMakeCache.txt:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_SANITIZE=ON -DQUORIX_BENCH=OFF

$(WINDOWS)/CMakeCache.txt:
	cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DQUORIX_TESTS=OFF -DQUORIX_BENCH=OFF

build: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS)

# quorixc.dll for 64-bit Windows (cross-built with mingw-w64) and its host check program.
windows: deps $(WINDOWS)/CMakeCache.txt
	cmake --build $(WINDOWS) -j $(JOBS)

test-release: build
	ctest --test-dir $(RELEASE) --output-on-failure -j 2

# Under the sanitizers the data-driven cases take every fifth line.
test-asan: deps $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)
	QUORIX_DATA_STRIDE=5 ctest --test-dir $(ASAN) --output-on-failure -j 2

# The DLL loaded under wine as a Windows host loads it; its records for the shared prints are
# compared with the Linux build's (differences are counted, not failed).
test-windows: build windows
	tests/windows/wine_check.sh $(RELEASE) $(WINDOWS)

test: test-release test-windows test-asan

# The quorix tool on the shared prints; paths are absolute so the working directory never matters.
demo: build
	@$(ROOT)/tools/demo.sh $(abspath $(RELEASE))/tools/quorix $(SHARED) $(abspath $(RELEASE))/demo

bench: build
	$(RELEASE)/bench/quorix_bench

clean:
	rm -rf build
