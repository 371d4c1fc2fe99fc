#!/usr/bin/env bash
# Builds the data file fuzzer with clang and runs it: fuzz/run.sh [seconds] (default 600).
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=clang++ cmake -S fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)"
mkdir -p build-fuzz/corpus
exec ./build-fuzz/fuzz_datafile -max_total_time="${1:-600}" -max_len=65536 -rss_limit_mb=4096 \
     -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus
