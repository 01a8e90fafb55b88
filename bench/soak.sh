#!/usr/bin/env bash
# Soak run: 2,000 reports opened in one process through the document pipeline and the
# stylesheet step; fails when memory grows more than 10% after the first 100 opens.
#   bench/soak.sh [BUILD_DIR] [FOLDER]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../build-rel}"
folder="${2:-/tmp/bench-inputs/many_small}"
if [ ! -d "$folder" ] || [ "$(ls "$folder" | wc -l)" -lt 2000 ]; then
    /usr/bin/python3 "$here/../../shared/bench/make_inputs.py" "$(dirname "$folder")" --only many_small
fi
cmake --build "$build" --target soak_open -j2 >/dev/null
exec "$build/bin/soak_open" "$folder"
