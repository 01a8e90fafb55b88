#!/usr/bin/env bash
# Installs what is missing, builds a Release build and shows the bundled sample report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build-release" -j "$(nproc)"
bin="$root/build-release/bin"
sample="$root/data/samples/sample-sr.dcm"
if [ -x "$bin/tarvex" ]; then
    [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
    [ -z "${DISPLAY:-}" ] && export QT_QPA_PLATFORM=offscreen && echo "run: no display; exporting a PDF instead" && exec "$bin/tarvex" --pdf "$root/build-release/sample-sr.pdf" "$sample"
    exec "$bin/tarvex" "$sample"
elif [ -x "$bin/tarvex-convert" ]; then
    exec "$bin/tarvex-convert" --html -o "$root/build-release" "$sample"
else
    echo "run: built the toolkit; no program to run yet" >&2
fi
