#!/usr/bin/env bash
# ./run.sh [LIBRARY]: installs what is missing, builds and starts Vorla on the
# photo folder LIBRARY (default: your Pictures folder). When no folder is given
# and the Pictures folder holds no photo, it starts on a demo library, made once
# in Vorla's data folder from photographs that Debian packages ship.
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

# Whether folder $1 holds a photo or video the library would show.
holds_photo() {
    [ -d "$1" ] || return 1
    [ -n "$(find "$1" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' \
        -o -iname '*.heic' -o -iname '*.heif' -o -iname '*.webp' -o -iname '*.tif' \
        -o -iname '*.tiff' -o -iname '*.gif' -o -iname '*.mp4' -o -iname '*.mov' \
        -o -iname '*.m4v' -o -iname '*.mkv' -o -iname '*.webm' \) -print -quit 2>/dev/null)" ]
}

if [ -z "${VORLA_LIBRARY:-}" ]; then
    pictures=$(xdg-user-dir PICTURES 2>/dev/null || true)
    [ -n "$pictures" ] && [ "$pictures" != "$HOME" ] || pictures="$HOME/Pictures"
    if ! holds_photo "$pictures"; then
        demo="${XDG_DATA_HOME:-$HOME/.local/share}/Vorla/Demo Library"
        if [ ! -d "$demo" ]; then
            echo "Making the demo library from photographs that Debian packages ship..."
            "$root/scripts/install-deps.sh" "$root/scripts/deps-tools.txt"
            mkdir -p "$(dirname "$demo")"
            QT_QPA_PLATFORM=offscreen "$root/build-release/bin/vorla_demo" \
                "$root/tools/pca/corpus.txt" "$demo" >/dev/null
        fi
        count=$(find "$demo" -type f -iname '*.jpg' | wc -l)
        echo "Your Pictures folder ($pictures) holds no photos, so Vorla starts on its demo"
        echo "library of $count photos: $demo"
        echo "To see your own photos, name their folder: ./run.sh /path/to/your/photos"
        echo "(or put photos into $pictures)."
        VORLA_LIBRARY=$demo
        export VORLA_LIBRARY
    fi
fi
exec "$root/build-release/bin/vorla"
