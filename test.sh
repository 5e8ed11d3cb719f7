#!/usr/bin/env bash
# ./test.sh: installs what is missing, checks the layout of the sources
# (scripts/check-format.sh), builds with the sanitizers (warnings are errors;
# the benchmarks and tools are compiled too, not run), runs every test, and
# runs the tests of the threaded code once more under ThreadSanitizer
# (scripts/check-threads.sh). VORLA_JOBS limits the parallel jobs (default:
# one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
jobs=${VORLA_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" test
(cd "$root/build-test" && ctest --output-on-failure -j"$jobs" --timeout 600)
"$root/scripts/check-threads.sh"
