# Thin wrapper over CMake. `make demo` runs the main job, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
CMAKE ?= cmake
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build test asan tsan fuzz fuzz-long demo bench install clean

all: build

build/CMakeCache.txt:
	$(CMAKE) -S . -B build $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

build: build/CMakeCache.txt
	$(CMAKE) --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

demo: build
	build/tools/pxkt/pxkt demo

asan:
	$(CMAKE) -S . -B build-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DPXKT_SANITIZE=ON
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The concurrency tests under ThreadSanitizer.
tsan:
	$(CMAKE) -S . -B build-tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DPXKT_TSAN=ON
	$(CMAKE) --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 GTEST_FILTER='*Concurren*:*Thread*:*RowBand*' \
	  ctest --output-on-failure -j $(JOBS) -E exported_symbols

fuzz:
	CXX=clang++ $(CMAKE) -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DPXKT_FUZZ=ON
	$(CMAKE) --build build-fuzz -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS (10 minutes) each; too long for CI.
FUZZ_SECONDS ?= 600
fuzz-long:
	PXKT_FUZZ_SECONDS=$(FUZZ_SECONDS) .ci/fuzz

bench: build
	@if [ -x build/bench/pxkt_bench ]; then build/bench/pxkt_bench && \
	  build/bench/pxkt_bench --census build/census.tsv; \
	else echo "bench needs libbenchmark-dev, libyuv-dev and libswscale-dev"; exit 1; fi

install: build
	$(CMAKE) --install build

clean:
	rm -rf build build-asan build-tsan build-fuzz
