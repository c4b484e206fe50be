#!/usr/bin/env bash
# Coverage of the library's lines by each fuzz target: builds the replay
# drivers with clang's source-based coverage, replays each target's inputs
# (the seeds, the regression inputs and any corpus folders named
# CORPUS/<target>/), and prints one line per target and one for all together.
#   fuzz/coverage.sh [CORPUS...]
# The library's lines are those of its folders and platform layers; the
# fuzz drivers, tests and tools are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ensure-packages.sh
zem_ensure_packages build fuzz
build=${ZEM_COVERAGE_BUILD_DIR:-build-coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_SHARED_LINKER_FLAGS="$flags" -DZEM_BUILD_TESTS=ON >/dev/null
targets=$(cd fuzz && ls *Fuzz.cpp | sed 's/\.cpp$//')
cmake --build "$build" --parallel "${ZEM_JOBS:-8}" --target $(for t in $targets; do echo "$t-replay"; done) zem-fuzz-seed-corpus >/dev/null
profiles="$build/coverage"
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for library in "$build"/lib*.so "$build"/platform/*/lib*.so; do objects+=(-object "$library"); done
sources=(parser structure representation graphics views session module platform)
report() {  # profile executable -> "covered/total lines (percent)"
  llvm-cov report "$2" "${objects[@]}" -instr-profile="$1" "${sources[@]}" 2>/dev/null |
    awk '$1 == "TOTAL" { printf "%d/%d lines (%s)", $8 - $9, $8, $10 }'
}
printf '%-28s %s\n' target "library lines covered"
for target in $targets; do
  inputs=("$build/fuzz/seeds/$target" "tests/data/fuzz/$target")
  for corpus in "$@"; do inputs+=("$corpus/$target"); done
  LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" "$build/fuzz/$target-replay" "${inputs[@]}" >/dev/null 2>&1
  llvm-profdata merge -sparse "$profiles/$target"-*.profraw -o "$profiles/$target.profdata"
  printf '%-28s %s\n' "$target" "$(report "$profiles/$target.profdata" "$build/fuzz/$target-replay")"
done
llvm-profdata merge -sparse "$profiles"/*.profdata -o "$profiles/all.profdata"
first=$(echo $targets | awk '{print $1}')
printf '%-28s %s\n' "all targets" "$(report "$profiles/all.profdata" "$build/fuzz/$first-replay")"
