# Thin wrapper over CMake's presets (CMakePresets.json; each builds in build/PRESET):
#   make play   build and start the roulette game
#   make test   build everything and run every test (plain, sanitized, Windows build under wine,
#               fuzz smoke run, Debian packages)
# It installs nothing: build.sh installs the Debian packages a target needs before calling it.
# See the README for the other targets.

JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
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

test: test-main test-asan test-mingw fuzz-smoke test-deb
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

fuzz-smoke: fuzz

# A longer run: make fuzz FUZZ_SECONDS=3600
fuzz:
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS) --target rtf_fuzz rtf_picture_fuzz emf_player_fuzz
	tests/rtf/run-fuzz build/fuzz $(FUZZ_SECONDS)

bench:
	cmake --preset bench
	cmake --build build/bench -j $(JOBS)
	bench/run build/bench

# The three Debian binary packages and their -dbgsym packages, built by debhelper from a copy of the
# tree (dpkg-buildpackage writes its results next to the source folder), then checked by lintian.
deb:
	rm -rf $(DEB_DIR)
	mkdir -p $(DEB_DIR)/source
	tar -cf - --exclude=./build --exclude=./.git . | tar -xf - -C $(DEB_DIR)/source
	cmake -DCHANGELOG=$(DEB_DIR)/source/debian/changelog -P debian/write-changelog.cmake
	cd $(DEB_DIR)/source && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -b -us -uc
	lintian --fail-on error,warning --display-info $(DEB_DIR)/*.changes

# Unpacks the packages into a scratch root and runs each program from there.
test-deb: deb
	tests/packages/run-unpacked $(DEB_DIR)

clean:
	rm -rf build
