#!/bin/sh
# The window on large reports: for sr_large of 2,000, 20,000 and 100,000 content items, the
# time from an open to the first screen of report content, to the end of the load, and the
# longest the window's event loop stood still meanwhile (first_paint, under xvfb-run); then
# tarvex --pdf of the 20,000-item report with its wall time, CPU time and peak memory of the
# whole process tree (tree_usage.sh). Prints the load average at the start and the end.
#
# Usage: bench/viewer_bench.sh BUILD_DIR [INPUT_DIR] [ITEMS...]
#   INPUT_DIR  where the inputs are made (default /tmp/report-bench); reused when present
#   ITEMS      content items of each input (default 2000 20000 100000)
# Needs a build with TARVEX_BUILD_BENCH and the window (first_paint, tarvex), xvfb-run and
# python3-pydicom; as root the missing packages are installed with apt-get (this bench is not
# run by CI). Generated inputs are never committed.
set -eu
build=$(cd "${1:?usage: viewer_bench.sh BUILD_DIR [INPUT_DIR] [ITEMS...]}" && pwd)
inputs=${2:-/tmp/report-bench}
shift $(($# < 2 ? $# : 2))
items=${*:-2000 20000 100000}
here=$(cd "$(dirname "$0")" && pwd)
maker="$here/../../shared/bench/make_inputs.py"
pdf_items=20000

need=""
command -v xvfb-run > /dev/null || need="$need xvfb xauth"
/usr/bin/python3 -c 'import pydicom' 2> /dev/null || need="$need python3-pydicom"
if [ -n "$need" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "viewer_bench.sh: install first:$need" >&2
        exit 2
    fi
    apt-get install -y --no-install-recommends $need > /dev/null
fi
for program in first_paint tarvex; do
    [ -x "$build/bin/$program" ] || { echo "viewer_bench.sh: no $build/bin/$program" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

for n in $items $pdf_items; do
    if [ ! -f "$inputs/n$n/sr_large.dcm" ]; then
        echo "making sr_large with $n items in $inputs/n$n" >&2
        /usr/bin/python3 "$maker" "$inputs/n$n" --only sr_large --large-items "$n" > /dev/null
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "load average at start: $(load)"
for n in $items; do
    printf '%7s items  ' "$n"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/bin/first_paint" "$inputs/n$n/sr_large.dcm" "$build/bin/tarvex.Ini" 2> "$out/err" ||
        { echo "failed:"; cat "$out/err"; }
done
printf 'tarvex --pdf, %s items: ' "$pdf_items"
"$here/tree_usage.sh" "$build/bin/tarvex" --ini "$build/bin/tarvex.Ini" --pdf "$out/report.pdf" \
    "$inputs/n$pdf_items/sr_large.dcm" 2>&1 | tail -n 1
[ -f "$out/report.pdf" ] && echo "  $(pdfinfo "$out/report.pdf" 2> /dev/null | grep -i '^pages' || true)"
echo "load average at end: $(load)"
