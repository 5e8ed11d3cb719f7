#!/usr/bin/env bash
# fuzz-archive.sh [SECONDS]: builds the archive readers' libFuzzer target with
# clang into build-fuzz/ and runs it for SECONDS (default 300) on the corpus in
# tests/platform/archive/fuzz/corpus, writing new findings to build-fuzz/findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
dir="$root/build-fuzz"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target fuzz_keyed_unarchiver -- -j3
mkdir -p "$dir/findings" "$dir/corpus"
cd "$dir/findings"
"$dir/bin/fuzz_keyed_unarchiver" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=4096 \
    -timeout=10 "$dir/corpus" "$root/tests/platform/archive/fuzz/corpus"
