#!/usr/bin/env bash
# bench/ml/run.sh [IMAGES]: installs OpenCV's DNN module and ONNX, builds this
# benchmark in build-bench/, exports the classifier network to ONNX and
# compares our runner with OpenCV on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/install-deps.sh" "$root/scripts/deps-bench.txt"
build="$root/build-bench"
"$root/scripts/build.sh" bench ml_bench vorla_resources
bin="$build/bin"
/usr/bin/python3 "$root/tools/model/export-onnx.py" "$bin/resources/MobileNet" "$build/MobileNet.onnx" >/dev/null
QT_QPA_PLATFORM=offscreen "$bin/ml_bench" "$bin/resources/MobileNet" "$build/MobileNet.onnx" "$@"
