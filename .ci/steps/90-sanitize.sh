#!/usr/bin/env bash
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# leaks detected. Any report fails.
set -euo pipefail
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
BUILD_DIR=build-sanitize ZEM_CMAKE_ARGS="-DZEM_SANITIZE=ON" ./test.sh
