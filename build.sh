#!/bin/sh
# Entry point on a fresh Debian machine: installs the Debian packages that the make targets given
# need (the default target is play), then runs them. The make targets themselves install nothing.
#   ./build.sh play    the game alone: the compilers, CMake and make
#   ./build.sh guide   the guide: those and Qt 6 with its font
#   ./build.sh test    everything, with every tool the tests use
set -eu
cd "$(dirname "$0")"
lists=.ci/packages
all="$lists/base.txt $lists/guide-run.txt $lists/tests.txt $lists/ruleta.txt $lists/guide.txt $lists/rtf.txt $lists/deb.txt"
need=""
for target in "${@:-play}"; do
    case $target in
    play | clean | -* | *=*) need="$need $lists/base.txt" ;;
    guide) need="$need $lists/base.txt $lists/guide-run.txt" ;;
    test-mingw) need="$need $lists/base.txt $lists/ruleta.txt" ;;
    fuzz | fuzz-smoke) need="$need $lists/base.txt $lists/guide-run.txt $lists/rtf.txt" ;;
    deb | test-deb) need="$need $lists/base.txt $lists/guide-run.txt $lists/deb.txt" ;;
    bench) need="$need $all $lists/bench.txt" ;;
    *) need="$need $all" ;;
    esac
done
# shellcheck disable=SC2086
.ci/install-deps $need
exec make "$@"
