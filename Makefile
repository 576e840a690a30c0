# VelmoChat — the two set-up commands are `make run` and `make test`.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
CMAKE_GEN := -G Ninja

BUILD      := build
BUILD_ASAN := build-asan
BUILD_TSAN := build-tsan
BUILD_FUZZ := build-fuzz
BUILD_BENCH := build-bench

FORMAT_FILES = $(shell git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'fuzz/*.cpp' 2>/dev/null)

.PHONY: all deps build test run package test-package test-fast test-asan test-tsan check-layering format format-check bench fuzz fuzz-run soak clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_GUI=ON -DVELMO_TESTS=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Every test: layering and format checks, the whole suite (with the checks of
# the install tree), the Debian package, the core under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded core under ThreadSanitizer.
test: deps check-layering format-check test-fast test-package test-asan test-tsan
	@echo "make test: all suites passed"

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian package of the tree `build` made (nothing is built again).
package: build
	cmake --build $(BUILD) --target package

test-package: package
	scripts/check-install.sh package $$(ls -t $(BUILD)/velmochat_*.deb | head -n 1)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMO_GUI=OFF -DVELMO_TESTS=ON -DVELMO_SANITIZE=address,undefined
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) -L core

test-tsan: deps
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVELMO_GUI=OFF -DVELMO_TESTS=ON -DVELMO_SANITIZE=thread
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target platform_tests net_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) -R '^(platform|net)$$'

# Every include follows platform <- net <- protocol <- bot <- client <-
# ui/headless <- app (Qt in ui and app only; the chat server on platform only).
check-layering:
	@sh scripts/check-layering.sh

format:
	clang-format -i $(FORMAT_FILES)

format-check:
	@clang-format --dry-run -Werror $(FORMAT_FILES) && echo "format: clean"

run: build
	@scripts/run.sh $(BUILD)

bench: deps
	cmake -S . -B $(BUILD_BENCH) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF -DVELMO_BENCH=ON
	cmake --build $(BUILD_BENCH) -j $(JOBS)
	@for b in $(BUILD_BENCH)/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  echo "== $$b"; "$$b" || exit 1; \
	done

fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_GUI=OFF -DVELMO_TESTS=OFF -DVELMO_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

# Runs every fuzz target for SECONDS seconds, one after the other, on the
# corpus kept in fuzz/corpus/NAME (real server lines and files to start with):
# what a run finds that reaches new code is added there, so the next run
# starts from it; commit what is worth keeping. A finding stops the run and
# leaves its input as crash-*, leak-* or timeout-* in the current directory.
SECONDS ?= 60
fuzz-run: fuzz
	@for t in $(BUILD_FUZZ)/fuzz_*; do \
	  [ -f "$$t" ] && [ -x "$$t" ] || continue; \
	  n=$${t##*/fuzz_}; mkdir -p fuzz/corpus/$$n; \
	  echo "== $$n ($(SECONDS) s)"; \
	  "$$t" -max_total_time=$(SECONDS) -max_len=20000 -rss_limit_mb=2048 -print_final_stats=1 \
	    fuzz/corpus/$$n 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==[0-9]+==ERROR)|SUMMARY'; \
	  [ $${PIPESTATUS[0]} -eq 0 ] || exit 1; \
	done

# The soak run (tests/soak/soak.cpp): the headless bot against the local chat
# server with its flood quota and 20 scripted users for MINUTES minutes, the
# server killed and started again every 30 s; it prints its figures and checks.
# test-fast runs a 60-second one (the ctest test soak_short).
MINUTES ?= 10
soak: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target soak
	$(BUILD)/soak --seconds $$(( $(MINUTES) * 60 ))

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_BENCH)
