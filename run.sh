#!/usr/bin/env bash
# ./run.sh [LIBRARY]: installs what is missing, builds and starts Vorla on the
# photo folder LIBRARY (default: your Pictures folder).
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
if [ $# -ge 1 ]; then
    if [ ! -d "$1" ]; then
        echo "run.sh: $1 is not a folder" >&2
        exit 2
    fi
    VORLA_LIBRARY=$(cd "$1" && pwd)
    export VORLA_LIBRARY
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release
exec "$root/build-release/bin/vorla"
