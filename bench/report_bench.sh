#!/bin/sh
# Large reports side by side: tarvex-convert --xml and --html against DCMTK's dsr2html and
# GDCM's gdcmxml on sr_large of 10,000, 30,000 and 100,000 content items, in one run under
# the same machine load. Prints wall time (hyperfine median), CPU time (user+sys, median of
# three GNU time runs) and peak RSS for each, the ratios to the peers and the growth factor
# time(largest)/time(smallest), with the load average at the start and the end.
#
# Usage: bench/report_bench.sh BUILD_DIR [INPUT_DIR] [RUNS] [ITEMS...]
#   INPUT_DIR  where the inputs are made (default /tmp/report-bench); reused when present
#   RUNS       hyperfine runs per command (default 5, after one warm-up run)
#   ITEMS      content items of each input (default 10000 30000 100000)
# Needs python3-pydicom, hyperfine, time, jq, dcmtk and libgdcm-tools; as root the missing
# ones are installed with apt-get (this bench is not run by CI). Generated inputs are never
# committed.
set -eu
build=$(cd "${1:?usage: report_bench.sh BUILD_DIR [INPUT_DIR] [RUNS] [ITEMS...]}" && pwd)
inputs=${2:-/tmp/report-bench}
runs=${3:-5}
shift $(($# < 3 ? $# : 3))
items=${*:-10000 30000 100000}
here=$(cd "$(dirname "$0")" && pwd)
maker="$here/../../shared/bench/make_inputs.py"
convert="$build/bin/tarvex-convert"

need=""
command -v hyperfine > /dev/null || need="$need hyperfine"
[ -x /usr/bin/time ] || need="$need time"
command -v jq > /dev/null || need="$need jq"
command -v dsr2html > /dev/null || need="$need dcmtk"
command -v gdcmxml > /dev/null || need="$need libgdcm-tools"
/usr/bin/python3 -c 'import pydicom' 2> /dev/null || need="$need python3-pydicom"
if [ -n "$need" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "report_bench.sh: install first:$need" >&2
        exit 2
    fi
    apt-get install -y --no-install-recommends $need > /dev/null
fi
[ -x "$convert" ] || { echo "report_bench.sh: no $convert (build tarvex-convert)" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$inputs"
for n in $items; do
    if [ ! -f "$inputs/n$n/sr_large.dcm" ]; then
        echo "making sr_large with $n items in $inputs/n$n" >&2
        /usr/bin/python3 "$maker" "$inputs/n$n" --only sr_large --large-items "$n" > /dev/null
    fi
done

load() { cut -d' ' -f1-3 /proc/loadavg; }

# CPU seconds (user+sys) and peak RSS in MiB of a command: medians of three runs.
cpu_and_rss() {
    for i in 1 2 3; do
        /usr/bin/time -f "%U %S %M" -o "$out/time" "$@" > /dev/null 2>&1
        awk '{ printf "%.3f %.1f\n", $1 + $2, $3 / 1024 }' "$out/time"
    done | sort -n | sed -n 2p
}

median() { jq -r '.results[0].median' "$1"; }

echo "load average at start: $(load)"
printf '%-8s %-16s %9s %9s %9s\n' items command "wall s" "cpu s" "rss MiB" > "$out/table"
for n in $items; do
    f="$inputs/n$n/sr_large.dcm"
    set -- \
        "ours-xml" "$convert --xml -q -j 1 -o $out/o $f" \
        "ours-html" "$convert --html -q -j 1 -o $out/o $f" \
        "dsr2html" "dsr2html $f $out/dsr.html" \
        "gdcmxml" "gdcmxml -i $f -o $out/gdcm.xml"
    while [ $# -gt 0 ]; do
        name=$1 cmd=$2
        shift 2
        hyperfine -N --warmup 1 --runs "$runs" --export-json "$out/$name-$n.json" "$cmd" \
            > /dev/null 2>&1
        wall=$(median "$out/$name-$n.json")
        # shellcheck disable=SC2086
        cr=$(cpu_and_rss $cmd)
        echo "$n $name $wall $cr" >> "$out/rows"
        printf '%-8s %-16s %9.3f %9s %9s\n' "$n" "$name" "$wall" ${cr} >> "$out/table"
    done
done
cat "$out/table"
echo
echo "ratios (ours / peer, wall time; cpu time in brackets):"
for n in $items; do
    awk -v n="$n" '$1 == n { w[$2] = $3; c[$2] = $4 }
        END { printf "  %-7s html/dsr2html %.2f (%.2f)   xml/gdcmxml %.2f (%.2f)\n", n,
              w["ours-html"] / w["dsr2html"], c["ours-html"] / c["dsr2html"],
              w["ours-xml"] / w["gdcmxml"], c["ours-xml"] / c["gdcmxml"] }' "$out/rows"
done
first=$(echo "$items" | awk '{ print $1 }')
last=$(echo "$items" | awk '{ print $NF }')
echo "growth time($last)/time($first), wall (cpu):"
for name in ours-xml ours-html dsr2html gdcmxml; do
    awk -v a="$first" -v b="$last" -v m="$name" '$2 == m && $1 == a { wa = $3; ca = $4 }
        $2 == m && $1 == b { wb = $3; cb = $4 }
        END { printf "  %-10s %.2f (%.2f)\n", m, wb / wa, cb / ca }' "$out/rows"
done
echo "load average at end: $(load)"
