#!/usr/bin/env bash
# scripts/check-format.sh [FILE...]: lists the C++ files that clang-format
# (with the tree's .clang-format) would change, and fails when there is any.
# Without files: every .h and .cpp of src/, plugins/, tests/, bench/ and
# tools/ that git knows (or, outside a git checkout, that exists). To format a
# file: clang-format -i FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/install-deps.sh)" >&2; exit 2; }
if [ $# -gt 0 ]; then
    files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'plugins/*.h' 'plugins/*.cpp' \
        'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp' 'tools/*.h' 'tools/*.cpp')
else
    mapfile -t files < <(find src plugins tests bench tools \( -name '*.h' -o -name '*.cpp' \) | sort)
fi
existing=()
for file in "${files[@]}"; do
    [ -f "$file" ] && existing+=("$file")
done
[ ${#existing[@]} -gt 0 ] || { echo "check-format: no files"; exit 0; }
# One clang-format per batch of files: it names each file it would change in
# a "FILE:LINE:COLUMN: warning: ..." line.
mapfile -t differing < <(printf '%s\0' "${existing[@]}" |
    xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run 2>&1 |
    sed -n -E 's/^(.+):[0-9]+:[0-9]+: (warning|error): .*/\1/p' | sort -u)
if [ ${#differing[@]} -gt 0 ]; then
    echo "check-format: not laid out as .clang-format says (clang-format -i FILE formats it):" >&2
    printf '  %s\n' "${differing[@]}" >&2
    exit 1
fi
echo "check-format: ${#existing[@]} files as .clang-format lays them out"
