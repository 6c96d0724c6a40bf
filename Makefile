# Thin driver over CMake. `make test` and `make demo` each do the whole set-up on a fresh machine.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ROOT := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
SHARED := $(abspath $(ROOT)/../shared)
RELEASE := build/release
ASAN := build/asan
WINDOWS := build/windows
FUZZ := build/fuzz
TSAN := build/tsan
MEMCHECK := build/memcheck
FMA_CONTROL := build/fma-control
ULP_CONTROL := build/ulp-control
PORTABLE := build/portable
AARCH64 := build/aarch64
S390X := build/s390x
FUZZ_TIME ?= 60

.PHONY: all deps deps-cross build windows test test-release test-portable test-aarch64 test-s390x test-install test-asan \
	test-windows test-knife-edge test-math test-fuzz test-tsan fuzz fuzz-build oom memcheck demo bench install package \
	test-deb clean test-postgres bench-postgres test-postgres-soak test-bindings

all: build

deps:
	@scripts/install-deps.sh

deps-cross: deps
	@scripts/install-deps.sh cross

$(RELEASE)/CMakeCache.txt:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_SANITIZE=ON -DQUORIX_BENCH=OFF

# The fuzz targets are a configuration of their own: libFuzzer needs clang.
$(FUZZ)/CMakeCache.txt:
	cmake -S fuzz -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo

# ThreadSanitizer cannot share a build with AddressSanitizer.
$(TSAN)/CMakeCache.txt:
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_SANITIZE_THREAD=ON -DQUORIX_BENCH=OFF

$(MEMCHECK)/CMakeCache.txt:
	cmake -S . -B $(MEMCHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIX_BENCH=OFF

# The knife-edge check's control builds: multiply-adds contracted into FMA (by a compiler launcher
# that appends the flags, so no build file asks for contraction); cos and atan2 one ulp off.
$(FMA_CONTROL)/CMakeCache.txt:
	cmake -S . -B $(FMA_CONTROL) -DCMAKE_BUILD_TYPE=Release -DQUORIX_BENCH=OFF \
	  -DCMAKE_CXX_COMPILER_LAUNCHER=$(ROOT)/tests/windows/fma_control_launcher.sh

$(ULP_CONTROL)/CMakeCache.txt:
	cmake -S . -B $(ULP_CONTROL) -DCMAKE_BUILD_TYPE=Release -DQUORIX_NEGATIVE_CONTROL_ULP=ON -DQUORIX_BENCH=OFF

# clang, and only the plain forms of the SSE2 fast paths: what every other target runs.
$(PORTABLE)/CMakeCache.txt:
	cmake -S . -B $(PORTABLE) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DQUORIX_PORTABLE=ON \
	  -DQUORIX_BENCH=OFF

# The cross builds: the library and the standalone conformance runner, run under qemu-user.
CROSS_OPTIONS := -DCMAKE_BUILD_TYPE=Release -DQUORIX_TESTS=OFF -DQUORIX_BENCH=OFF -DQUORIX_TOOLS=OFF \
	-DQUORIX_CONFORMANCE_RUNNER=ON

$(AARCH64)/CMakeCache.txt: | deps-cross
	cmake -S . -B $(AARCH64) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake $(CROSS_OPTIONS)

$(S390X)/CMakeCache.txt: | deps-cross
	cmake -S . -B $(S390X) -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake -DCMAKE_CXX_COMPILER=clang++ \
	  $(CROSS_OPTIONS)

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

# The whole suite, conformance included, built by clang without the SSE2 paths: the plain forms
# must give the same bytes, and clang must build everything without a warning.
test-portable: deps $(PORTABLE)/CMakeCache.txt
	cmake --build $(PORTABLE) -j $(JOBS)
	ctest --test-dir $(PORTABLE) --output-on-failure -j 2

# Every conformance vector on 64-bit Arm (GCC, which would fuse multiply-adds there unless told not
# to) and on big-endian IBM Z (clang), under qemu-user; the cross toolchains are installed for these.
test-aarch64: deps-cross $(AARCH64)/CMakeCache.txt
	cmake --build $(AARCH64) -j $(JOBS)
	ctest --test-dir $(AARCH64) --output-on-failure -j $(JOBS)

test-s390x: deps-cross $(S390X)/CMakeCache.txt
	cmake --build $(S390X) -j $(JOBS)
	ctest --test-dir $(S390X) --output-on-failure -j $(JOBS)

# Under the sanitizers the data-driven cases take every fifth line.
test-asan: deps $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)
	QUORIX_DATA_STRIDE=5 ctest --test-dir $(ASAN) --output-on-failure -j 2

# The DLL loaded under wine as a Windows host loads it; its records for the shared prints are
# compared with the Linux build's (differences are counted, not failed).
test-windows: build windows
	tests/windows/wine_check.sh $(RELEASE) $(WINDOWS)

# Every fuzz target for 30 seconds under AddressSanitizer + UBSan, from the seeds made of the shared
# data and the corpus earlier runs kept; any finding fails.
test-fuzz: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ) 30

# C++ engines on several threads (and the C functions on another) under ThreadSanitizer.
test-tsan: deps $(TSAN)/CMakeCache.txt
	cmake --build $(TSAN) -j $(JOBS) --target test_concurrency
	QUORIX_DATA_STRIDE=2 ctest --test-dir $(TSAN) -R concurrency --output-on-failure

# The PostgreSQL extension against real PostgreSQL 15 servers that the test starts and stops itself
# (one for the SQL tests, three for the shards). Installs the extension into the server's folders,
# so it runs as root on CI; the servers then run as the unprivileged user postgres.
test-postgres: build
	postgres/test/run_tests.sh $(RELEASE)

# One PostgreSQL backend through a million calls of each per-row function (and a thousand image
# calls), its private memory read after every tenth; lows rising by more than 4 MB fail. Takes
# minutes, so it is not part of `make test`.
test-postgres-soak: build
	postgres/test/soak.sh $(RELEASE)

# The build installed into a temporary prefix and used from outside: examples with find_package,
# pkg-config and add_subdirectory, run on a shared set; the installed exports and tool checked.
PYTHON ?= /usr/bin/python3
test-install: build
	PYTHON=$(PYTHON) examples/run_examples.sh $(RELEASE) $(SHARED)

# The records of the shared prints and their variants from every build and host state (Linux,
# the portable scalar build, the aarch64 build under qemu, the DLL under wine at x87 0x027F and
# 0x037F, every rounding mode) must be identical; the two control builds must differ. The
# emulated build takes the variant kinds below (every kind natively).
AARCH64_VARIANTS ?= turn90,crop,ridged
test-knife-edge: build windows $(FMA_CONTROL)/CMakeCache.txt $(ULP_CONTROL)/CMakeCache.txt $(PORTABLE)/CMakeCache.txt \
		$(AARCH64)/CMakeCache.txt
	cmake --build $(FMA_CONTROL) -j $(JOBS) --target quorixc quorix_host_check
	cmake --build $(ULP_CONTROL) -j $(JOBS) --target quorixc quorix_host_check
	cmake --build $(PORTABLE) -j $(JOBS) --target quorixc quorix_host_check
	cmake --build $(AARCH64) -j $(JOBS) --target quorixc quorix_host_check
	tests/windows/knife_edge_check.sh $(RELEASE) $(WINDOWS) $(ULP_CONTROL) $(FMA_CONTROL) portable=$(PORTABLE) \
	  "aarch64:$(AARCH64_VARIANTS)=$(AARCH64)@qemu-aarch64 -L /usr/aarch64-linux-gnu"

# The library's own exp, sin, cos and atan2 against MPFR on ten million random arguments each (make
# test runs half a million).
test-math: build
	QUORIX_MATH_SAMPLES=10000000 $(RELEASE)/tests/test_math

# Each stage's output goes to build/logs/STAGE.log; the summary says passed or failed and how long
# each took, and shows the end of a failed stage's log.
TEST_STAGES := test-release test-portable test-aarch64 test-s390x test-install test-windows test-knife-edge test-asan test-fuzz test-tsan test-postgres
test:
	@scripts/run_stages.sh build/logs $(TEST_STAGES)

fuzz-build: deps $(FUZZ)/CMakeCache.txt
	cmake --build $(FUZZ) -j $(JOBS)

# Every fuzz target at once, each for FUZZ_TIME seconds (make fuzz FUZZ_TIME=600).
fuzz: fuzz-build
	fuzz/run_fuzzers.sh $(FUZZ) $(FUZZ_TIME) parallel

# Every allocation of every export sequence made to fail in turn, on prints of both sets in three
# modes, under the sanitizers (the suite sweeps one print, every seventh allocation there).
oom: deps $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS) --target test_engine
	QUORIX_OOM_SWEEP=full $(ASAN)/tests/test_engine --gtest_filter='Sequences/AllocationSweep.*:AllocationSweepDense.*'

# Each shared set through every export of the shared library under valgrind: no invalid access, no
# leak. Valgrind is installed for this target only.
memcheck: deps $(MEMCHECK)/CMakeCache.txt
	@scripts/install-deps.sh memcheck
	cmake --build $(MEMCHECK) -j $(JOBS) --target memcheck_every_export
	for set in fvc2002_db3_b fvc2002_db1_b; do \
	  valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible \
	    $(MEMCHECK)/tests/memcheck_every_export $$set || exit 1; \
	done

# The quorix tool on the shared prints; paths are absolute so the working directory never matters.
# The demo has a build of its own without tests and benchmarks, so that a fresh machine needs only
# the compiler, CMake and the image libraries for it.
DEMO := build/demo
$(DEMO)/CMakeCache.txt:
	cmake -S . -B $(DEMO) -DCMAKE_BUILD_TYPE=Release -DQUORIX_TESTS=OFF -DQUORIX_BENCH=OFF

demo:
	@scripts/install-deps.sh demo
	@$(MAKE) --no-print-directory $(DEMO)/CMakeCache.txt
	cmake --build $(DEMO) -j $(JOBS) --target quorix
	@$(ROOT)/tools/demo.sh $(abspath $(DEMO))/tools/quorix $(SHARED) $(abspath $(DEMO))/demo

bench: build
	$(RELEASE)/bench/quorix_bench

# PostgreSQL identification on 1 M Templates: one server with parallel workers against three shards,
# as ratios to IdentifyFind measured in the same run; then the memory check over a million calls.
bench-postgres: build
	postgres/bench/bench_gallery.sh $(RELEASE)

# Headers, libraries, the tool, the CMake package and pkg-config files under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(RELEASE) --prefix $(PREFIX)

# Debian packages (library, -dev, tool) in build/release/packages/.
package: build
	cd $(RELEASE) && cpack

# The packages installed with apt-get on a fresh Debian bookworm that mmdebstrap makes from Debian's
# mirror (as root); the tool, the Python example and the C example run there. Not in `make test`.
test-deb: package
	@scripts/install-deps.sh deb
	tests/package/deb_install_check.sh $(RELEASE) $(SHARED)

# The README's .NET and Java declarations of the classic library, compiled as they stand there and
# run on Mono and on OpenJDK with JNA against libquorixc.so; every result must equal C's. Installs
# Mono and JNA (scripts/install-deps.sh bindings). Not in `make test`.
test-bindings: build
	@scripts/install-deps.sh bindings
	tests/bindings/run_bindings.sh $(RELEASE) $(SHARED)

clean:
	rm -rf build
