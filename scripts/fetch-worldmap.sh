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

cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorla
tarball=$cache/$name-$version.tgz
unpacked=$cache/$name-$version

verify() {
    node -e '
        const [file, expected] = process.argv.slice(1);
        const digest = require("crypto").createHash("sha512")
            .update(require("fs").readFileSync(file)).digest("base64");
        process.exit("sha512-" + digest === expected ? 0 : 1);' "$1" "$integrity"
}

mkdir -p "$cache"
# Builds of several kinds may convert at the same time; one fetches, the
# others wait and find the package in the cache.
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$tarball" ] || ! verify "$tarball"; then
    rm -rf "$tarball" "$unpacked"
    echo "fetch-worldmap: fetching $name@$version from the npm registry"
    (cd "$cache" && npm pack --silent "$name@$version" >/dev/null)
    if ! verify "$tarball"; then
        rm -f "$tarball"
        echo "fetch-worldmap: $name@$version does not match its integrity hash" >&2
        exit 1
    fi
fi
if [ ! -f "$unpacked/.complete" ]; then
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    files=()
    for level in 110m 50m 10m; do
        files+=("package/countries-$level.json" "package/land-$level.json")
    done
    tar -xzf "$tarball" -C "$unpacked" "${files[@]}" package/LICENSE
    touch "$unpacked/.complete"
fi
# The converter is a program of the build, which may carry the sanitizers;
# it frees nothing at exit on purpose.
ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
    "$tool" "$unpacked/package" "$output" "$notice"
