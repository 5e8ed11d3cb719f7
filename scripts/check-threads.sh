#!/usr/bin/env bash
# scripts/check-threads.sh: builds the test programs of the threaded code
# (VORLA_THREADED_TESTS in cmake/VorlaHelpers.cmake) with ThreadSanitizer into
# build-tsan, a build of its own, and runs their cases once. A data race or a
# lock-order inversion fails the case that shows it. VORLA_JOBS limits the
# parallel jobs (default: one per core). The fixtures start ffmpeg with
# posix_spawn, never through QProcess (see runFfmpeg in
# tests/support/MediaFixtures.cpp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VORLA_JOBS:-$(nproc)}
"$root/scripts/build.sh" tsan vorla_threaded_tests
cd "$root/build-tsan"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
ctest --output-on-failure -L threads -j"$jobs" --timeout 1200
