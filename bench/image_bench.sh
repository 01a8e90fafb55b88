#!/bin/sh
# Times decoding images, one whole command per run, with hyperfine: ours beside DCMTK's
# dcm2pnm (as dcmj2pnm, the same program with DCMTK's JPEG decoders; Debian's dcm2pnm has
# none) and GDCM's gdcmconv --raw, on img_encaps (500 RLE frames of 256x256) and on a
# 512x512 16-bit CT slice in JPEG lossless (made from the corpus CT with gdcmconv --raw and
# DCMTK's dcmcjpeg). Prints each command's median wall time, its user+system CPU time, and
# both as multiples of our decode-only run.
#
#   ours decode      decode_frames --quiet FILE: every frame to stored values, nothing written
#   ours display     decode_frames --render --quiet FILE: every frame to 8-bit display pixels
#   ours --png       tarvex-convert --png: every frame displayed and written as PNG
#   dcmj2pnm +Fa     every frame decoded, rendered and written as raw PNM (+op) or PNG (+on)
#   gdcmconv --raw   every frame decoded and written back as one uncompressed DICOM file
#
# Usage: bench/image_bench.sh [BUILD_DIR] [INPUT_DIR] [RUNS]
#   BUILD_DIR  a Release build with decode_frames and tarvex-convert (default: build-rel)
#   INPUT_DIR  generated inputs (default: /tmp/bench-inputs; generated when missing)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-rel}
inputs=${2:-/tmp/bench-inputs}
runs=${3:-10}
shared=$(cd "$here/.." && pwd)/shared
decode=$build/bin/decode_frames
convert=$build/bin/tarvex-convert
for tool in "$decode" "$convert"; do
    [ -x "$tool" ] || { echo "build $tool first" >&2; exit 1; }
done
for tool in hyperfine dcmj2pnm gdcmconv dcmcjpeg; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
mkdir -p "$inputs"
if [ ! -f "$inputs/img_encaps.dcm" ]; then
    /usr/bin/python3 "$shared/bench/make_inputs.py" "$inputs" --only img_encaps
fi
if [ ! -f "$inputs/ct_jpeg_lossless.dcm" ]; then
    gdcmconv --raw "$shared/corpus/images/fo-dicom__CT1_J2KI.dcm" "$inputs/ct_native.dcm"
    dcmcjpeg +e1 "$inputs/ct_native.dcm" "$inputs/ct_jpeg_lossless.dcm"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for name in img_encaps.dcm ct_jpeg_lossless.dcm; do
    f=$inputs/$name
    hyperfine -N -w 1 -r "$runs" --style none --export-json "$out/$name.json" \
        -n "ours decode" "$decode --quiet $f" \
        -n "ours display" "$decode --render --quiet $f" \
        -n "ours --png" "$convert --png -q -j 1 -o $out/png $f" \
        -n "dcmj2pnm +Fa +op" "dcmj2pnm +Fa +op $f $out/pnm" \
        -n "dcmj2pnm +Fa +on" "dcmj2pnm +Fa +on $f $out/png" \
        -n "gdcmconv --raw" "gdcmconv --raw $f $out/raw.dcm" >/dev/null
    /usr/bin/python3 - "$out/$name.json" "$name" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours = next(r for r in results if r["command"] == "ours decode")
ours_cpu = ours["user"] + ours["system"]
print(sys.argv[2])
for r in results:
    cpu = r["user"] + r["system"]
    print("  %-16s median %8.1f ms  cpu %8.1f ms   %6.2fx wall  %6.2fx cpu of ours decode" % (
        r["command"], r["median"] * 1e3, cpu * 1e3, r["median"] / ours["median"],
        cpu / ours_cpu))
PY
done
