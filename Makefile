# The project's entry points: `make run`, `make test`, `make bench`.
# ccache hits across checkouts when paths are taken relative to the tree.
export CCACHE_BASEDIR := $(CURDIR)
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The trees of the tests and benchmarks stop at a warning of our own code, so that a clean build
# stays silent; `make run` builds a user's window without.
WERROR ?= ON

.PHONY: all setup ui core asan fuzz run test test-core test-asan test-ui test-e2e bench crash-loop kill-loop clean

all: core

# SETUP_FOR=run installs only what building and running the window need.
SETUP_FOR ?=
setup:
	@scripts/setup $(SETUP_FOR)

# The page is built again only when one of its sources changed, so that an unchanged tree
# neither rebuilds it nor re-embeds and relinks the core.
UI_SOURCES := $(shell find ui/src ui/public data -type f 2>/dev/null) \
  $(wildcard ui/*.html ui/*.json ui/*.ts)
ui: setup ui/dist/index.html

ui/dist/index.html: $(UI_SOURCES) | setup
	cd ui && npm run --silent build

core: ui
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DVELNO_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The sanitizer tree holds the core tests and the fuzz target: one more build, not two.
asan: ui
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELNO_SANITIZE=ON -DVELNO_FUZZ=ON \
	  -DVELNO_DESKTOP=OFF -DVELNO_BENCH=OFF -DVELNO_WERROR=$(WERROR) >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target velno_tests bridge_fuzz

# The bridge's fuzz target under ASan+UBSan for FUZZ_SECONDS. g++ has no libFuzzer (and clang 14
# cannot compile the C++23 core with libstdc++ 12), so the target runs under its own driver.
fuzz: asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ./fuzz/bridge_fuzz -max_total_time=$(FUZZ_SECONDS)

# Checks for a display before building, then installs and builds only what the window needs
# (not the test tools, tests or benchmarks), saying which step runs.
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "Nenhuma tela disponível: numa máquina sem monitor, rode LANG=pt_BR.UTF-8 xvfb-run -a -s '-screen 0 1360x900x24' make run"; \
	  exit 1; fi
	@echo "make run: conferindo dependências e construindo a página…"
	@$(MAKE) --no-print-directory ui SETUP_FOR=run
	@[ -f $(BUILD)/build.ninja ] || { echo "make run: configurando a compilação…"; cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null; }
	@echo "make run: compilando o aplicativo (a primeira vez pode levar vários minutos)…"
	cmake --build $(BUILD) -j $(JOBS) --target velno-vezivud
	@echo "make run: abrindo a janela."
	./$(BUILD)/velno-vezivud

test: core asan
	$(MAKE) --no-print-directory test-core test-asan fuzz test-ui test-e2e

test-core:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-ui:
	cd ui && npx vitest run

# Browsers at once, one per core up to four: the specs with hosts of their own run side by side
# (e2e/playwright.config.ts), and much of their time is spent waiting on the page.
E2E_WORKERS ?= $(shell echo $$(( $(JOBS) > 4 ? 4 : $(JOBS) )))
test-e2e:
	cd e2e && VELNO_E2E_WORKERS=$(E2E_WORKERS) npx playwright test

# Generates the ten-year workshop once (kept in $(BUILD)/bench per generator version), then runs
# every measure beside its baseline: the table, and $(BUILD)/bench/results.json.
bench: core
	./$(BUILD)/bench/velno_bench --cache $(BUILD)/bench --results $(BUILD)/bench/results.json

# The restore crash harness's long loop (its short loop runs with test-core).
crash-loop: core
	cmake --build $(BUILD) --target restore_crash_loop

# The day's kill -9 loop with a thousand kills (its short loop runs with test-core).
kill-loop: core
	cmake --build $(BUILD) --target day_kill_loop

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) ui/dist
