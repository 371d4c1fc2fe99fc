#!/usr/bin/env bash
# Builds a fuzzer with clang and runs it: fuzz/run.sh [seconds] [datafile|pointscsv|samplefile]
# (default 600 seconds, the data file reader).
set -euo pipefail
cd "$(dirname "$0")/.."
target="${2:-datafile}"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON -DBUILD_TESTING=OFF \
    -DTARNWICK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
case "$target" in
    datafile) seeds=fuzz/corpus; work=build-fuzz/corpus ;;
    pointscsv) seeds=fuzz/corpus-points; work=build-fuzz/corpus-points ;;
    samplefile) seeds=fuzz/corpus-sample; work=build-fuzz/corpus-sample ;;
    *) echo "fuzz/run.sh: unknown target '$target' (datafile, pointscsv or samplefile)" >&2; exit 2 ;;
esac
mkdir -p "$work"
exec "./build-fuzz/fuzz/fuzz_$target" -max_total_time="${1:-600}" -max_len=65536 -rss_limit_mb=4096 \
     -artifact_prefix=build-fuzz/ "$work" "$seeds"
