#!/bin/sh
# Entry point on a fresh Debian machine: installs make and the compilers when they are missing,
# then runs the Makefile target given (play, test, ...), which installs the rest it needs.
set -eu
cd "$(dirname "$0")"
.ci/install-deps .ci/packages/base.txt
exec make "$@"
