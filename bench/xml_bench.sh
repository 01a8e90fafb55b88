#!/bin/bash
# Times read + convert + save to XML against the peers (GDCM gdcmxml, DCMTK
# dcm2xml +M +Wb) in one run, on the large SR and the large image.
#
#   bench/xml_bench.sh BUILD_DIR [OUT_DIR] [extra run_peers.py options]
#
# Needs the inputs in /tmp/bench-inputs (make_inputs.py), hyperfine, GNU time,
# dcmtk and libgdcm-tools. Our output goes to a file in OUT_DIR: the converter
# saves through a temporary file renamed over the target, which would put a
# regular file in place of /dev/stdout or /dev/null.
set -euo pipefail
build=${1:?build directory with bin/xml_convert}
out=${2:-/tmp/xml-bench}
mkdir -p "$out"
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")/.." && pwd)
shared=${TARVEX_SHARED_DIR:-$here/../shared}
inputs=${XML_BENCH_INPUTS:-/tmp/bench-inputs}
[ -f "$inputs/sr_large.dcm" ] || /usr/bin/python3 "$shared/bench/make_inputs.py" "$inputs"
exec /usr/bin/python3 "$shared/bench/run_peers.py" "$inputs" "$out" \
    --inputs sr_large.dcm,img_large.dcm \
    --only "gdcmxml,dcm2xml,tarvex" \
    --tool "tarvex xml_convert=$build/bin/xml_convert $here/data/dicom-dictionary.txt {f} $out/tarvex.xml" \
    "$@"
