#!/bin/bash
# Times tarvex-convert --json against DCMTK's dcm2json in one run, on the large SR and the
# large image, with run_peers.py (hyperfine for wall time, GNU time for peak memory). dcm2json
# runs twice: as it comes (indented) and with -fc, compact like ours, which is the fair row.
#
#   bench/json_bench.sh BUILD_DIR [OUT_DIR] [extra run_peers.py options]
#
# Inputs: /tmp/json-bench-inputs (JSON_BENCH_INPUTS), made on first use by make_inputs.py:
# sr_large with 100,000 content items and img_large (64 MiB of native OW pixel data). Our
# JSON goes to a file (the command as a user runs it), dcm2json's to /dev/null.
set -euo pipefail
build=${1:?build directory with bin/tarvex-convert}
out=${2:-/tmp/json-bench}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")/.." && pwd)
shared=${TARVEX_SHARED_DIR:-$here/../shared}
inputs=${JSON_BENCH_INPUTS:-/tmp/json-bench-inputs}
if [ ! -f "$inputs/sr_large.dcm" ]; then
    /usr/bin/python3 "$shared/bench/make_inputs.py" "$inputs" --only sr_large --large-items 100000
fi
[ -f "$inputs/img_large.dcm" ] || /usr/bin/python3 "$shared/bench/make_inputs.py" "$inputs" --only img_large
mkdir -p "$out/json"
exec /usr/bin/python3 "$shared/bench/run_peers.py" "$inputs" "$out" \
    --inputs sr_large.dcm,img_large.dcm \
    --only "dcm2json,tarvex,cat" \
    --tool "tarvex-convert --json=$build/bin/tarvex-convert --json -q -j 1 -o $out/json {f}" \
    --tool "dcm2json -fc (compact)=dcm2json -fc {f}" \
    "$@"
