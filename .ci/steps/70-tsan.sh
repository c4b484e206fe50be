#!/usr/bin/env bash
# The whole suite under ThreadSanitizer (ZEM_SANITIZE=thread), the test of
# parsers on eight threads (ZEMThreads) included. Any report fails.
set -euo pipefail
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
BUILD_DIR=build-tsan ZEM_CMAKE_ARGS="-DZEM_SANITIZE=thread" ./test.sh
