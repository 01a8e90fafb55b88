#!/bin/bash
# Times a report's pictures: tarvex-convert on an SR that measures on 200 images in a study
# folder of 2,000 (the folders are indexed, every referenced frame decoded, drawn and embedded)
# beside the same report without pictures and beside DCMTK's dcmdump reading all the study's
# files in one process.
#
#   bench/report_images_bench.sh BUILD_DIR [STUDY_DIR] [extra hyperfine options]
#
# The study (258 MB) is made on first use by bench/make_image_study.py; it is never committed.
set -euo pipefail
build=${1:?build directory with bin/tarvex-convert}
study=${2:-/tmp/report-images-bench}
shift $(( $# >= 2 ? 2 : 1 ))
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$study/report.dcm" ] || /usr/bin/python3 "$here/make_image_study.py" "$study" 2000 200
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
convert="$build/bin/tarvex-convert -q -j 1"
exec hyperfine -N -w 1 -r 5 "$@" \
    -n "tarvex-convert, pictures" "$convert -o $out/with $study/report.dcm" \
    -n "tarvex-convert --no-images" "$convert --no-images -o $out/without $study/report.dcm" \
    -n "dcmdump, every file" "dcmdump -q +sd +r $study"
