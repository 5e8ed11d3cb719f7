#!/usr/bin/env bash
# ./run.sh [LIBRARY]: installs what is missing, builds and starts Vorla on the
# photo folder LIBRARY (default: your Pictures folder).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
if [ $# -ge 1 ]; then
    VORLA_LIBRARY=$(cd "$1" && pwd)
    export VORLA_LIBRARY
fi
exec "$root/build-release/bin/vorla"
