#!/usr/bin/env bash
# Applies a bsdiff patch between two 50 MB executable-like files the way a
# launcher update does and prints the time and peak memory.
#   bench/update/run.sh [preset] [megabytes]
set -euo pipefail
cd "$(dirname "$0")/../.."
preset=${1:-debug}
size=${2:-50}
cmake --build --preset "$preset" --target update_apply_bench >/dev/null
bench=build/$preset/bench/update/update_apply_bench
dir=build/$preset/bench/update/data-$size
[[ -f $dir/patch ]] || $bench prepare "$dir" "$size"
for run in 1 2 3; do $bench apply "$dir"; done
$bench patch "$dir"
