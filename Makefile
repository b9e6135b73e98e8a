# Thin wrapper over CMake: installs what is missing, configures, builds and runs.
#   make play   build and start the roulette game
#   make test   build everything and run every test (plain, sanitized, Windows cross build, fuzz smoke run)
# See the README for the other targets.

JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
BUILD       ?= build
FUZZ_SECONDS ?= 60
PKG         := .ci/packages
DEPS        := .ci/install-deps
CTEST_FLAGS := --output-on-failure --timeout 300 -j $(JOBS)

.PHONY: play guide test test-main test-asan test-mingw fuzz-smoke fuzz bench deps-play deps-test deps-bench clean

play: deps-play
	cmake -S . -B $(BUILD)/play -DBUILD_GUIDE=OFF -DBUILD_TESTING=OFF
	cmake --build $(BUILD)/play -j $(JOBS) --target ruleta
	@$(BUILD)/play/ruleta/ruleta

guide: deps-test
	cmake -S . -B $(BUILD)/main -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD)/main -j $(JOBS) --target morva-talindos
	$(BUILD)/main/guide/morva-talindos

test: deps-test test-main test-asan test-mingw fuzz-smoke
	@echo "All tests passed."

test-main:
	cmake -S . -B $(BUILD)/main -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD)/main -j $(JOBS)
	cd $(BUILD)/main && ctest $(CTEST_FLAGS)

test-asan:
	cmake -S . -B $(BUILD)/asan -DSANITIZE=ON -DWARNINGS_AS_ERRORS=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ctest $(CTEST_FLAGS)

# The Windows halves must at least compile and link.
test-mingw:
	cmake -S . -B $(BUILD)/mingw -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DBUILD_GUIDE=OFF -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD)/mingw -j $(JOBS)

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)

# A longer run: make fuzz FUZZ_SECONDS=3600
fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target rtf_fuzz
	tests/rtf/run-fuzz $(BUILD)/fuzz $(FUZZ_SECONDS)

bench: deps-bench
	cmake -S . -B $(BUILD)/bench -DBUILD_BENCH=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/bench -j $(JOBS)
	bench/run $(BUILD)/bench

deps-play:
	@$(DEPS) $(PKG)/base.txt

deps-test:
	@$(DEPS) $(PKG)/base.txt $(PKG)/ruleta.txt $(PKG)/guide.txt $(PKG)/rtf.txt

deps-bench:
	@$(DEPS) $(PKG)/base.txt $(PKG)/ruleta.txt $(PKG)/guide.txt $(PKG)/rtf.txt $(PKG)/bench.txt

clean:
	rm -rf $(BUILD)
