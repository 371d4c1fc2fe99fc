#!/usr/bin/env bash
# Builds a fuzzer with clang and runs it: fuzz/run.sh [seconds] [datafile|pointscsv]
# (default 600 seconds, the data file reader).
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
target="${2:-datafile}"
case "$target" in
    datafile) seeds=fuzz/corpus; work=build-fuzz/corpus ;;
    pointscsv) seeds=fuzz/corpus-points; work=build-fuzz/corpus-points ;;
    *) echo "fuzz/run.sh: unknown target '$target' (datafile or pointscsv)" >&2; exit 2 ;;
esac
mkdir -p "$work"
exec "./build-fuzz/fuzz_$target" -max_total_time="${1:-600}" -max_len=65536 -rss_limit_mb=4096 \
     -artifact_prefix=build-fuzz/ "$work" "$seeds"
