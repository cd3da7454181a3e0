# make run   installs what is missing, builds, starts the main program on the example
# make test  installs, builds and runs every test: a normal build, a build under
#            AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzz targets
#            (the two gcc builds treat warnings as errors; the clang fuzz build
#            does not, as clang warns about other things)
JOBS     ?= $(shell nproc)
# Builds in any clone share one compiler cache: paths inside the tree are
# made relative and the working folder is left out of the cache key.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
export CCACHE_MAXSIZE := 20G
GEN      := -G Ninja
FUZZ_SECONDS ?= 20

.PHONY: all deps build build-asan build-fuzz test test-normal test-asan fuzz run bench clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRID_WERROR=ON
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DGRID_SANITIZE=ON -DGRID_BENCH=OFF -DGRID_WERROR=ON
	cmake --build build-asan -j $(JOBS)

build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRID_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

test-normal: build
	cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

fuzz: build-fuzz
	bash scripts/run-fuzzers.sh build-fuzz fuzz/corpus $(FUZZ_SECONDS)

test: test-normal test-asan fuzz

run: build
	bash scripts/run.sh

bench: build
	bash scripts/run-benchmarks.sh build

clean:
	rm -rf build build-asan build-fuzz
