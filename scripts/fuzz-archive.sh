#!/usr/bin/env bash
# fuzz-archive.sh [SECONDS]: builds the libFuzzer targets of the state files'
# readers with clang into build-fuzz/ and runs each for SECONDS (default 300):
# fuzz_startup_load (the start-up load: "images.archive", "selection.archive"
# and "history.plist" through the program's own readers, corpus
# tests/model/fuzz/corpus) and fuzz_keyed_unarchiver (the keyed unarchiver
# and the property-list decoder alone, corpus tests/platform/archive/fuzz/
# corpus). Each input may use at most 1 GB and 2 s. New findings go to
# build-fuzz/findings; copy them into the corpus they belong to, where the
# test suite replays them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
dir="$root/build-fuzz"
if [ ! -f "$dir/build.ninja" ]; then
    # The whole build carries the fuzzer's coverage instrumentation and the
    # sanitizers, so that the model's decoders guide the fuzzer too.
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
        -DVORLA_SANITIZE=ON -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target fuzz_startup_load fuzz_keyed_unarchiver -- -j"${VORLA_JOBS:-3}"
limits=(-rss_limit_mb=1024 -malloc_limit_mb=1024 -timeout=2)
mkdir -p "$dir/findings" "$dir/corpus-startup" "$dir/corpus-keyed"
cd "$dir/findings"
"$dir/bin/fuzz_startup_load" -max_total_time="$seconds" "${limits[@]}" -max_len=65536 \
    "$dir/corpus-startup" "$root/tests/model/fuzz/corpus"
"$dir/bin/fuzz_keyed_unarchiver" -max_total_time="$seconds" "${limits[@]}" -max_len=4096 \
    "$dir/corpus-keyed" "$root/tests/platform/archive/fuzz/corpus"
