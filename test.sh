#!/usr/bin/env bash
# Installs what the build needs (Debian), then configures, builds and runs
# the whole test suite. BUILD_DIR and ZEM_CMAKE_ARGS select another build.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
zem_ensure_packages

build_dir=${BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZEM_CMAKE_ARGS:-}
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
