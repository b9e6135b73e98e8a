# Thin wrapper over CMake's presets (CMakePresets.json; each builds in build/PRESET):
#   make play   build and start the roulette game
#   make test   build everything and run every test (plain, sanitized, Windows build under wine,
#               fuzz smoke run, Debian packages)
# It installs nothing: build.sh installs the Debian packages a target needs before calling it.
# See the README for the other targets.

JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_BUILDER ?= 1
CTEST_FLAGS  := --output-on-failure --timeout 300 -j $(JOBS)
DEB_DIR      := build/deb

.PHONY: play guide test test-main test-asan test-mingw fuzz-smoke fuzz bench deb test-deb clean

play:
	cmake --preset play
	cmake --build build/play -j $(JOBS) --target ruleta
	@build/play/ruleta/ruleta

guide:
	cmake --preset guide
	cmake --build build/guide -j $(JOBS) --target morva-talindos
	build/guide/guide/morva-talindos

# The parts run one after the other, also under make -j: each is a whole build that already uses
# $(JOBS) jobs, and five at once would only fight over the processors and the memory.
test:
	@$(MAKE) --no-print-directory test-main
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-mingw
	@$(MAKE) --no-print-directory fuzz-smoke
	@$(MAKE) --no-print-directory test-deb
	@echo "All tests passed."

test-main:
	cmake --preset main
	cmake --build build/main -j $(JOBS)
	ctest --test-dir build/main $(CTEST_FLAGS)

test-asan:
	cmake --preset asan
	cmake --build build/asan -j $(JOBS)
	ctest --test-dir build/asan $(CTEST_FLAGS)

# The Windows build of the game, run under wine by its tests.
test-mingw:
	cmake --preset mingw
	cmake --build build/mingw -j $(JOBS)
	ctest --test-dir build/mingw $(CTEST_FLAGS)

# The test run's short fuzz run: every target, the Qt builder's too, for the default time.
fuzz-smoke: fuzz

# A longer run: make fuzz FUZZ_SECONDS=3600; FUZZ_BUILDER=0 leaves the Qt builder's target out. The
# sanitizers name the functions in a finding's stack only through llvm-symbolizer, which they are
# pointed at when it is installed.
fuzz:
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS) --target rtf_fuzz rtf_picture_fuzz emf_player_fuzz rtf_document_fuzz
	sym=$${ASAN_SYMBOLIZER_PATH:-$$(command -v llvm-symbolizer || true)}; \
	if [ -n "$$sym" ]; then export ASAN_SYMBOLIZER_PATH="$$sym"; \
	else echo "fuzz: no llvm-symbolizer; a finding's stack will show addresses only"; fi; \
	FUZZ_BUILDER=$(FUZZ_BUILDER) tests/rtf/run-fuzz build/fuzz $(FUZZ_SECONDS)

bench:
	cmake --preset bench
	cmake --build build/bench -j $(JOBS)
	bench/run build/bench

# The three Debian binary packages and their -dbgsym packages, built by debhelper from a copy of the
# tree (dpkg-buildpackage writes its results next to the source folder), then checked by lintian.
# The copy holds the files git tracks (git ls-files --cached), each as it is in the work tree, so
# that an edit can be packaged and tried before it is committed, while untracked files (logs, other
# builds, editor files) stay out. A tracked file deleted but not yet committed is left out too: tar
# passes over the names it cannot read. A tree that is not a git checkout (an unpacked copy) is
# copied whole but for build/.
deb:
	rm -rf $(DEB_DIR)
	mkdir -p $(DEB_DIR)/source
	if [ "$$(git rev-parse --show-toplevel 2>/dev/null)" = "$(CURDIR)" ]; then \
	    git ls-files -z --cached | tar -cf $(DEB_DIR)/source.tar --null --no-recursion \
	        --ignore-failed-read --warning=no-failed-read -T -; \
	else \
	    echo "deb: not a git checkout; packaging every file but build/"; \
	    tar -cf $(DEB_DIR)/source.tar --exclude=./build --exclude=./.git .; \
	fi
	tar -xf $(DEB_DIR)/source.tar -C $(DEB_DIR)/source
	rm $(DEB_DIR)/source.tar
	cmake -DCHANGELOG=$(DEB_DIR)/source/debian/changelog -P debian/write-changelog.cmake
	cd $(DEB_DIR)/source && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -b -us -uc
	lintian --fail-on error,warning --display-info $(DEB_DIR)/*.changes

# Unpacks the packages into a scratch root and runs each program from there.
test-deb: deb
	tests/packages/run-unpacked $(DEB_DIR)

clean:
	rm -rf build
