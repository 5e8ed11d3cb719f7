#!/usr/bin/env bash
# build.sh KIND: configures and builds into build-KIND (release or test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?release or test}
dir="$root/build-$kind"
case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_TESTS=OFF) ;;
    test)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_SANITIZE=ON -DVORLA_TEST_BUILD=ON) ;;
    bench)   flags=(-DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=ON) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
cmake --build "$dir" -- -j"$(nproc)"
