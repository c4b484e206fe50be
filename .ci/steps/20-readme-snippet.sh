#!/usr/bin/env bash
# The README's C++ program, taken from README.md as printed, built against
# the installed package (CMake and pkg-config) and run on the example product.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix/install" >/dev/null
version=$(sed -n 's/^project(ZEMKovexImportTools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$prefix/src"
# The fenced block after the marker line, fences left out.
awk '/<!-- readme-snippet: readme.cpp -->/ {found = 1; next}
     found && /^```cpp$/ {inside = 1; next}
     inside && /^```$/ {exit}
     inside {print}' README.md >"$prefix/src/readme.cpp"
test -s "$prefix/src/readme.cpp" || { echo "README.md: no readme.cpp snippet" >&2; exit 1; }
cat >"$prefix/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(ReadmeSnippet LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(ZEMKovexImportTools ${WANT_VERSION} EXACT REQUIRED)
add_executable(readme readme.cpp)
target_link_libraries(readme ZEMKovexImportTools::ZEMKovexImportTools)
CMAKE
cmake -S "$prefix/src" -B "$prefix/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix/install" \
  -DWANT_VERSION="$version" >/dev/null
cmake --build "$prefix/build" >/dev/null
out=$("$prefix/build/readme" build/examples/product.kovex)
expected=$'BasePlate.1\nActuator.1\nBolt.1\nBolt.2\nBolt.3\nBolt.4\nJawAssembly.1\nJawAssembly.2'
if [ "$out" != "$expected" ]; then
  printf 'README program printed:\n%s\nexpected:\n%s\n' "$out" "$expected" >&2
  exit 1
fi
# A file that does not open: exit 1 and the cause on the standard error.
if err=$("$prefix/build/readme" "$prefix/missing.kovex" 2>&1); then
  echo "README program succeeded on a missing file" >&2
  exit 1
fi
case "$err" in
  *"failed: "*"No such file or directory"*) ;;
  *) echo "README program's error line lacks the cause: $err" >&2; exit 1 ;;
esac
# The same program through pkg-config, as a Makefile-based host would build it.
pc=$(find "$prefix/install" -name ZEMKovexImportTools.pc | head -n 1)
test -n "$pc" || { echo "no ZEMKovexImportTools.pc installed" >&2; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
test "$(pkg-config --modversion ZEMKovexImportTools)" = "$version"
# shellcheck disable=SC2046
g++ -std=c++20 "$prefix/src/readme.cpp" -o "$prefix/readme-pc" $(pkg-config --cflags --libs ZEMKovexImportTools)
test "$(LD_LIBRARY_PATH=$(pkg-config --variable=libdir ZEMKovexImportTools) "$prefix/readme-pc" \
  build/examples/product.kovex)" = "$expected"
# The installed tool says the same version.
test "$("$prefix/install/bin/kovex" --version)" = "kovex $version"
