# Thin wrapper over CMake. `make demo` builds the library and the tool and runs the main job;
# `make test` builds and runs every test. Each target first installs the Debian packages it
# needs and the machine lacks (scripts/install-deps lists them).
JOBS ?= $(shell nproc)
CMAKE ?= cmake
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CONFIGURE = $(CMAKE) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release
DEPS = scripts/install-deps

.PHONY: all build test asan tsan fuzz fuzz-long demo bench package install clean

all: build

# The tests are configured off here, so the demo needs no GoogleTest.
demo:
	$(DEPS) demo
	$(CONFIGURE) -S . -B build -DPXKT_BUILD_TESTS=OFF
	$(CMAKE) --build build -j $(JOBS) --target pxkt pxkt_cli
	build/tools/pxkt/pxkt demo

build:
	$(DEPS) test
	$(CONFIGURE) -S . -B build -DPXKT_BUILD_TESTS=ON
	$(CMAKE) --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

asan:
	$(DEPS) sanitizers
	$(CONFIGURE) -S . -B build-asan -DPXKT_SANITIZE=ON
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The concurrency tests under ThreadSanitizer.
tsan:
	$(DEPS) sanitizers
	$(CONFIGURE) -S . -B build-tsan -DPXKT_TSAN=ON
	$(CMAKE) --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -R 'Concurren|Thread|RowBand'

fuzz:
	$(DEPS) fuzz
	CXX=clang++ $(CONFIGURE) -S . -B build-fuzz -DPXKT_FUZZ=ON
	$(CMAKE) --build build-fuzz -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (10 minutes) each, up to FUZZ_JOBS at once at low priority;
# too long for CI. FUZZ_JOBS=1 runs them one after another.
FUZZ_SECONDS ?= 600
FUZZ_JOBS ?= 8
fuzz-long:
	PXKT_FUZZ_SECONDS=$(FUZZ_SECONDS) PXKT_FUZZ_JOBS=$(FUZZ_JOBS) .ci/fuzz

bench:
	$(DEPS) bench
	$(CONFIGURE) -S . -B build -DPXKT_BUILD_TESTS=OFF -DPXKT_BUILD_BENCH=ON
	$(CMAKE) --build build -j $(JOBS) --target pxkt_bench
	build/bench/pxkt_bench
	build/bench/pxkt_bench --peers
	build/bench/pxkt_bench --threads
	build/bench/pxkt_bench --checksums
	build/bench/pxkt_bench --census build/census.tsv
	build/bench/pxkt_bench --census-ram build/census-ram.tsv

# Debian packages in build-package/packages: libpxktN (the shared library), libpxkt-dev (header,
# CMake package, pxkt.pc) and pxkt (the tool), laid out for /usr.
package:
	$(DEPS) package
	$(CONFIGURE) -S . -B build-package -DCMAKE_INSTALL_PREFIX=/usr -DPXKT_BUILD_TESTS=OFF \
	  -DPXKT_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
	$(CMAKE) --build build-package -j $(JOBS) --target pxkt pxkt_cli
	cd build-package && cpack -G DEB -B packages
	@ls -1 build-package/packages/*.deb

install: build
	$(CMAKE) --install build

clean:
	rm -rf build build-asan build-tsan build-fuzz build-package
