#!/bin/bash
# Times the document browser's scan of a folder of 20,000 small reports (headers only, four
# readers and one) beside DCMTK's dcmdump reading every one of the same files in one process.
#
#   bench/document_scan_bench.sh BUILD_DIR [FOLDER] [extra hyperfine options]
#
# The folder is made on first use by the shared generator (make_inputs.py, many_small); it is
# never committed.
set -euo pipefail
build=${1:?build directory with bin/document_scan}
folder=${2:-/tmp/document-scan-bench}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")" && pwd)
generator="$here/../../shared/bench/make_inputs.py"
if [ ! -d "$folder/many_small" ]; then
    /usr/bin/python3 "$generator" --only many_small --small-count 20000 "$folder" >/dev/null
fi
dictionary="$here/../data/dicom-dictionary.txt"
"$build/bin/document_scan" "$dictionary" "$folder/many_small"
exec hyperfine -N -w 1 -r 5 "$@" \
    -n "document scan, 4 readers" "$build/bin/document_scan $dictionary $folder/many_small 4" \
    -n "document scan, 1 reader" "$build/bin/document_scan $dictionary $folder/many_small 1" \
    -n "dcmdump, every file" "dcmdump -q +sd +r $folder/many_small"
