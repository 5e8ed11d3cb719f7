#!/usr/bin/env bash
# fetch-worldmap.sh TOOL OUTPUT NOTICE: writes the resource file "WorldMap" to
# OUTPUT and the map data's licence text to NOTICE, converted by TOOL
# (vorla_worldmap) from the pinned world-atlas package (Natural Earth). The
# package is fetched from the npm registry once into the user's cache, and
# every use checks it against the registry's integrity hash first, so a
# changed or damaged download is never converted. The program itself never
# fetches map data.
set -euo pipefail
tool=${1:?usage: fetch-worldmap.sh TOOL OUTPUT NOTICE}
output=${2:?usage: fetch-worldmap.sh TOOL OUTPUT NOTICE}
notice=${3:?usage: fetch-worldmap.sh TOOL OUTPUT NOTICE}

name=world-atlas
version=2.0.2
integrity=sha512-IXfV0qwlKXpckz1FhwXVwKRjiIhOnWttOskm5CtxMsjgE/MXAYRHWJqgXOpM8IkcPBoXnyTU5lFHcYa5ChG0LQ==

files=(package/LICENSE)
for level in 110m 50m 10m; do
    files+=("package/countries-$level.json" "package/land-$level.json")
done
. "$(dirname "$0")/npm-package.sh"
unpack_npm_package "$name" "$version" "$integrity" "${files[@]}"
# The converter is a program of the build, which may carry the sanitizers;
# it frees nothing at exit on purpose.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
    "$tool" "$unpacked/package" "$output" "$notice"
