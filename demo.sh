#!/usr/bin/env bash
# Builds the kovex tool, the sample archive and the gripper product, then
# shows what the tool reports on them: the sample's summary, the product's
# summary and its product tree with placements. Same build directory and
# options as test.sh.
set -euo pipefail
cd "$(dirname "$0")"
source tools/ensure-packages.sh
zem_ensure_packages build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target kovex kovex-sample kovex-product
build/tools/kovex info build/examples/sample.kovex
echo
build/tools/kovex info build/examples/product.kovex
echo
build/tools/kovex tree build/examples/product.kovex --matrix
