#!/usr/bin/env bash
# build.sh KIND [TARGET...]: configures and builds into build-KIND, all targets
# or only the ones named. KIND: release (the program), test (sanitizers and
# tests; the benchmarks and tools are compiled too, and a new test build
# treats warnings as errors), tsan (ThreadSanitizer, for
# scripts/check-threads.sh), plain (the tests built as the program is: its
# compiler and optimisation, no sanitizer; for scripts/check-plain.sh), bench
# (benchmarks) or tools (the resource tools).
# VORLA_JOBS limits the parallel compile jobs (default: one per core); ccache
# is used when present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?release, test, tsan, plain, bench or tools}
shift
dir="$root/build-$kind"
# The sanitizer builds: -O1 as the sanitizers advise, and line tables only
# (-g1), which keep the stack traces' files and lines; together about a
# quarter cheaper to compile than -O2 -g. They compile with clang, which
# compiles sanitized code two to three times as fast as GCC and writes a
# quarter of the object code. The test build links our libraries as shared
# libraries, so that the test programs' links are small; the ThreadSanitizer
# build, which runs on GCC's runtime (see CMakeLists.txt), links them
# statically.
sanitized=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
           -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
           -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_TESTS=OFF) ;;
    test)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitized[@]}" -DBUILD_SHARED_LIBS=ON -DVORLA_SANITIZE=ON
                    -DVORLA_TEST_BUILD=ON -DVORLA_WERROR=ON) ;;
    tsan)    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitized[@]}" -DVORLA_TSAN=ON
                    -DVORLA_TEST_BUILD=ON -DVORLA_WERROR=OFF -DVORLA_BUILD_EXTRAS=OFF
                    -DVORLA_TEST_TIMEOUT=600) ;;
    plain)   flags=(-DCMAKE_BUILD_TYPE=Release -DVORLA_TEST_BUILD=ON -DVORLA_BUILD_EXTRAS=OFF) ;;
    bench)   flags=(-DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=ON) ;;
    tools)   flags=(-DCMAKE_BUILD_TYPE=Release -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_TOOLS=ON) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root"
    # Without these ccache refuses every file that uses the shared
    # precompiled headers, so it would cache almost nothing.
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$dir" "${targets[@]}" -- -j"${VORLA_JOBS:-$(nproc)}"
