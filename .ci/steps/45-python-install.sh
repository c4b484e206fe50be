#!/usr/bin/env bash
# The installed kovex Python package: imported by Debian's python3 from a
# fresh prefix (not the build tree), it opens the example product, walks its
# tree and converts a mesh, which checks the module's run path to the
# installed libraries.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null
site=$(ls -d "$prefix"/lib/python3*/*-packages)
product=$PWD/build/examples/product.kovex
cd "$prefix"
PYTHONPATH="$site" /usr/bin/python3 - "$product" "$site" <<'PY'
import sys
import kovex
assert kovex.__file__.startswith(sys.argv[2]), kovex.__file__
with kovex.open(sys.argv[1]) as doc:
    occurrences = list(doc.occurrences())
    mesh = doc.mesh(occurrences[0].representations[0].id)
print(f"installed kovex: {doc.path}: {len(occurrences)} occurrences, first mesh {len(mesh.triangles)} triangles")
PY
