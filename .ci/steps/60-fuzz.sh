#!/usr/bin/env bash
# Builds the fuzz targets with clang (library and platform layers
# instrumented, AddressSanitizer and UndefinedBehaviorSanitizer on) and runs
# each for ZEM_FUZZ_SECONDS (60) from the seeds the build writes, with the
# vocabulary's dictionary. Any finding (crash, sanitizer report, leak,
# timeout, running out of memory) fails; its input is kept in
# build-fuzz/findings/.
set -euo pipefail
source tools/ensure-packages.sh
zem_ensure_packages build fuzz
build=${ZEM_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${ZEM_FUZZ_SECONDS:-60}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DZEM_BUILD_FUZZ=ON -DZEM_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
findings="$build/findings"
rm -rf "$findings" "$build/ci-corpus"
mkdir -p "$findings"
failed=()
for fuzzer in "$build"/fuzz/*-libfuzzer; do
  name=$(basename "$fuzzer" -libfuzzer)
  corpus="$build/ci-corpus/$name"
  mkdir -p "$corpus"
  log="$findings/$name.log"
  if "$fuzzer" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -dict="$build/fuzz/kovex.dict" -artifact_prefix="$findings/$name-" \
      "$corpus" "$build/fuzz/seeds/$name" >"$log" 2>&1; then
    echo "$name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no finding" >&2
  else
    echo "$name: FINDING" >&2
    tail -n 60 "$log" >&2
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz findings in: ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
