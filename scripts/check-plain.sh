#!/usr/bin/env bash
# scripts/check-plain.sh: builds the tests as the program itself is built (its
# compiler and optimisation, no sanitizer) into build-plain, and runs every
# test once. The sanitizer build hides what its allocator and its -O1 code do
# differently: a freed address is not given out again soon, memory is laid
# out and timed otherwise. A test that relies on the allocator, on timing or
# on uninitialised memory fails here, and so does a fault of the code that
# only shows outside that build. Run it before landing. VORLA_JOBS limits the
# parallel jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VORLA_JOBS:-$(nproc)}
"$root/scripts/build.sh" plain
cd "$root/build-plain"
ctest --output-on-failure -j"$jobs" --timeout 600
