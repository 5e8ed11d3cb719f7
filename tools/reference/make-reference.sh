#!/usr/bin/env bash
# make-reference.sh: recomputes the committed reference pool vectors
# (tests/platform/ml/data/mobilenet-reference.json) with the classifier package
# on TensorFlow.js. The pinned packages (package-lock.json, with their
# integrity hashes) are installed into the user's cache, never into the tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${XDG_CACHE_HOME:-$HOME/.cache}/vorla/reference
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/reference.mjs" "$work/"
(cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --silent)
mkdir -p "$root/tests/platform/ml/data"
node "$work/reference.mjs" "$root/tests/platform/ml/data/mobilenet-reference.json"
