# Entry points: make demo, make test, make bench, make fuzz.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN      ?= build-asan
BENCHDIR  ?= build-bench
FUZZDIR   ?= build-fuzz
FUZZ_SECONDS ?= 20
CMAKE_GEN := -G Ninja
CTEST_ARGS ?= --output-on-failure -j $(JOBS) --timeout 300

.PHONY: all deps configure build demo test test-fast test-sanitize bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXC_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the programs the demo runs: the test tree is built by `make test`.
DEMO_TARGETS := xclient xpack updateserver gameserver

demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(DEMO_TARGETS)
	@scripts/run-demo $(BUILD)

# Every test, then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test: test-fast test-sanitize

test-fast: build
	@cd $(BUILD) && ctest $(CTEST_ARGS)

test-sanitize: deps
	@cmake -S . -B $(ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DXC_SANITIZE=ON -DXC_WERROR=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest $(CTEST_ARGS)

bench: deps
	@cmake -S . -B $(BENCHDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DXC_BENCH=ON -DXC_TESTS=OFF >/dev/null
	@cmake --build $(BENCHDIR) -j $(JOBS)
	@scripts/run-bench $(BENCHDIR)

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXC_FUZZ=ON -DXC_TESTS=OFF \
	  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(FUZZDIR) -j $(JOBS)
	@scripts/run-fuzz $(FUZZDIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN) $(BENCHDIR) $(FUZZDIR)
