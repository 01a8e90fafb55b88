#!/bin/bash
# Times a report's pictures: tarvex-convert on an SR that measures on 200 images in a study
# folder of 2,000 (the folders are indexed, every referenced frame decoded, drawn and embedded)
# beside the same report without pictures and beside DCMTK's dcmdump reading all the study's
# files in one process. The window's side: tarvex --pdf, whose page counts as loaded once every
# thumbnail has arrived (time to all thumbnails), beside the same report alone in a folder
# (its placeholders come at once: time to the report), off screen.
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
mkdir -p "$out/alone"
cp "$study/report.dcm" "$out/alone/report.dcm"
export QT_QPA_PLATFORM=offscreen
window="$build/bin/tarvex --pdf"
exec hyperfine -N -w 1 -r 5 "$@" \
    -n "tarvex-convert, pictures" "$convert -o $out/with $study/report.dcm" \
    -n "tarvex-convert --no-images" "$convert --no-images -o $out/without $study/report.dcm" \
    -n "tarvex --pdf, every thumbnail" "$window $out/with.pdf $study/report.dcm" \
    -n "tarvex --pdf, report alone" "$window $out/alone.pdf $out/alone/report.dcm" \
    -n "dcmdump, every file" "dcmdump -q +sd +r $study"
