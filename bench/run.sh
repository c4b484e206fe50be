#!/usr/bin/env bash
# Whole-process figures of the open beside the floor, one process per
# configuration and run, pinned to two cores; prints one table of medians.
#   bench/run.sh [SIZES...]        default: 1000 10000 100000 1000000
# BUILD_DIR (default build-bench) is configured when needed and built;
# RUNS (default 5) runs per configuration; CPUS (default 0,1) for taskset.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-bench}
runs=${RUNS:-5}
cpus=${CPUS:-0,1}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_BUILD_BENCH=ON \
    -DZEM_BUILD_TESTS=OFF -DZEM_BUILD_TOOLS=OFF >/dev/null
fi
cmake --build "$build_dir" --target ZEMKovexProcessBench >/dev/null
bench=$build_dir/bench/ZEMKovexProcessBench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median of the numbers on stdin.
median() { sort -g | awk '{v[NR]=$1} END {if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# run MODE ARCHIVE: "seconds kilobytes" medians of whole processes.
run() {
  local times=() mems=()
  for ((i = 0; i < runs; i++)); do
    local start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$work/time" taskset -c "$cpus" "$bench" "$1" "$2" >"$work/out"
    local t m
    t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.4f", b - a}')
    read -r m <"$work/time"
    times+=("$t"); mems+=("$m")
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${mems[@]}" | median)"
}

printf '| N | floor s | floor MB | tree s | tree MB | tree/floor time | tree/floor memory | open s | open MB | open/floor time | open/floor memory | read libzip s | read libdeflate s | walk/open | GetEntityLocalID ns | GetReference3DFromInstance3D ns | GetInstanceMatrix ns |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for n in "${sizes[@]}"; do
  archive=$work/synthetic-$n.kovex
  "$bench" generate "$n" "$archive"
  read -r floor_t floor_m < <(run floor "$archive")
  read -r tree_t tree_m < <(run tree "$archive")
  read -r open_t open_m < <(run open "$archive")
  read -r zip_t _ < <(run read-libzip "$archive")
  read -r deflate_t _ < <(run read-libdeflate "$archive")
  # In-process walk figures: medians over the runs.
  walks=() refs=() mats=() ids=()
  for ((i = 0; i < runs; i++)); do
    read -r _ o _ w _ r _ m _ d < <(taskset -c "$cpus" "$bench" walk "$archive")
    walks+=("$(awk -v w="$w" -v o="$o" 'BEGIN {printf "%.3f", w / o}')"); refs+=("$r"); mats+=("$m"); ids+=("$d")
  done
  awk -v n="$n" -v ft="$floor_t" -v fm="$floor_m" -v tt="$tree_t" -v tm="$tree_m" -v ot="$open_t" -v om="$open_m" -v zt="$zip_t" -v dt="$deflate_t" \
      -v w="$(printf '%s\n' "${walks[@]}" | median)" -v r="$(printf '%s\n' "${refs[@]}" | median)" \
      -v m="$(printf '%s\n' "${mats[@]}" | median)" -v d="$(printf '%s\n' "${ids[@]}" | median)" 'BEGIN {
    printf "| %d | %.3f | %.0f | %.3f | %.0f | %.2f | %.2f | %.3f | %.0f | %.2f | %.2f | %.3f | %.3f | %.2f | %.0f | %.0f | %.0f |\n",
      n, ft, fm / 1024, tt, tm / 1024, tt / ft, tm / fm, ot, om / 1024, ot / ft, om / fm, zt, dt, w, d, r, m }'
  rm -f "$archive"
done
