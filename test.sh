#!/usr/bin/env bash
# ./test.sh: installs what is missing, builds with the sanitizers and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" test
cd "$root/build-test"
ctest --output-on-failure -j"$(nproc)" --timeout 600
