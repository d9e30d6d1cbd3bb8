# Everyday commands; each installs missing Debian packages first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# The program runs from here; its data live in $(RUN_DIR)/BASE, which no clean or rebuild touches.
RUN_DIR    ?= run
JOBS       ?= $(shell nproc)
# CI builds with warnings as errors: WERROR=ON.
WERROR     ?= OFF

.PHONY: deps configure build run test test-asan package test-package bench fuzz format format-check check-paths check-layers clean

deps:
	@./tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WERROR=$(WERROR) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program itself: a first run need not wait for every test and benchmark.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarvik
	@mkdir -p $(RUN_DIR)
	@cp -f $(BUILD)/app/tarvik $(RUN_DIR)/tarvik
	@mkdir -p $(RUN_DIR)/help && cp -f docs/help/* $(RUN_DIR)/help/
	@cd $(RUN_DIR) && ./tarvik

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package, $(BUILD)/tarvik_<version>_<arch>.deb.
package: build
	@cd $(BUILD) && cpack -G DEB

# The package installed by apt into a clean Debian root and used there by two
# users (root only; slow, so apart from make test). The clean root is kept in
# $(BUILD)/package-test, so that a rerun skips debootstrap.
test-package: package
	@tests/package/package-test.sh "$$(ls -t $(BUILD)/tarvik_*.deb | head -n1)" tests/data $(BUILD)/package-test

# The same tests with address and undefined-behaviour sanitizers.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARVIK_SANITIZE=ON -DTARVIK_BENCH=OFF \
		-DTARVIK_WERROR=$(WERROR) > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

# Fuzz the data file reader and the journal reader: make fuzz FUZZ_SECONDS=600
# shares the time between them; FUZZ_TARGET=packet or FUZZ_TARGET=journal
# gives it all to one.
FUZZ_SECONDS ?= 60
FUZZ_TARGET  ?= all
FUZZ_SHARE    = $(if $(filter all,$(FUZZ_TARGET)),$$(( $(FUZZ_SECONDS) / 2 )),$(FUZZ_SECONDS))
fuzz: deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DTARVIK_FUZZ=ON -DTARVIK_BENCH=OFF > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_packet fuzz_journal journal_seeds
	@mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/corpus-journal
	@if [ "$(FUZZ_TARGET)" != journal ]; then \
		$(FUZZ_BUILD)/fuzz/fuzz_packet $(FUZZ_BUILD)/corpus tests/data \
			-max_total_time=$(FUZZ_SHARE) -rss_limit_mb=2048 -artifact_prefix=$(FUZZ_BUILD)/; fi
	@if [ "$(FUZZ_TARGET)" != packet ]; then \
		$(FUZZ_BUILD)/fuzz/journal_seeds $(FUZZ_BUILD)/journal-seeds && \
		$(FUZZ_BUILD)/fuzz/fuzz_journal $(FUZZ_BUILD)/corpus-journal $(FUZZ_BUILD)/journal-seeds $(wildcard fuzz/journal-regressions) \
			-max_total_time=$(FUZZ_SHARE) -rss_limit_mb=1024 -malloc_limit_mb=256 \
			-artifact_prefix=$(FUZZ_BUILD)/; fi

format: deps
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

# Fails on a source file that make format would change.
format-check: deps
	@./tools/check-format.sh

# Fails when two tracked paths differ only in letter case.
check-paths:
	@./tools/check-paths.sh

check-layers:
	@./tools/check-layers.sh

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
