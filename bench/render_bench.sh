#!/bin/sh
# Times convert + render of a large SR with tarvex-convert --html beside DCMTK's dsr2html on the
# same file, and the XSLT step alone with render_file. CPU (user+sys) and wall-clock seconds.
# Usage: bench/render_bench.sh BUILD_DIR [INPUT.dcm]   (default /tmp/bench-inputs/sr_large.dcm)
set -eu
build=${1:?usage: render_bench.sh BUILD_DIR [INPUT.dcm]}
input=${2:-/tmp/bench-inputs/sr_large.dcm}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$input" ]; then
    /usr/bin/python3 "$here/../../shared/bench/make_inputs.py" "$(dirname "$input")" --only sr_large
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
timed() {
    label=$1; shift
    /usr/bin/time -f "$label: %e s wall, %U s user, %S s sys" "$@" > /dev/null
}
"$build/bin/tarvex-convert" --xml -q -j 1 -o "$out" "$input"
xml="$out/$(basename "$input").xml"
for run in 1 2 3; do
    echo "run $run"
    timed "  tarvex-convert --xml " "$build/bin/tarvex-convert" --xml -q -j 1 -o "$out" "$input"
    timed "  tarvex-convert --html" "$build/bin/tarvex-convert" --html -q -j 1 -o "$out" "$input"
    if command -v dsr2html > /dev/null; then
        timed "  dsr2html             " dsr2html "$input"
    fi
    timed "  render_file (XSLT)   " "$build/bin/render_file" "$xml" "$here/../data/SRParser.xsl" 1
done
