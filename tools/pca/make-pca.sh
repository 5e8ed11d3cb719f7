#!/usr/bin/env bash
# make-pca.sh: installs the corpus packages, builds the tool and rewrites
# resources/negativeMeanMobile.json and resources/pcaMobile.json.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/deps-tools.txt"
build="$root/build-tools"
"$root/scripts/build.sh" tools vorla_pca vorla_resources
QT_QPA_PLATFORM=offscreen "$build/bin/vorla_pca" "$build/bin/resources/MobileNet" \
    "$here/corpus.txt" "$root/resources"
