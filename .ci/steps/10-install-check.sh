#!/usr/bin/env bash
# The install rule and CMake package, checked with a host built against the
# installed library.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix/install" >/dev/null
cmake -S examples/host -B "$prefix/host" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/install" >/dev/null
cmake --build "$prefix/host" >/dev/null
"$prefix/host/kovex-host"
