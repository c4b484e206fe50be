#!/usr/bin/env bash
# Builds the kovex tool and the sample archive, then shows what the tool
# reports on the sample. Same build directory and options as test.sh.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
zem_ensure_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kovex kovex-sample
build/tools/kovex info build/examples/sample.kovex
