#!/bin/sh
# Times reading a DICOM file (DCM_ReadFile + destroy, one whole command per run) beside
# `cat FILE`, DCMTK's dcmdump +M (and a read-only dcmdump that prints nothing) and GDCM's
# gdcmdump, with hyperfine, and prints each command's median time as a multiple of ours (the
# median resists the outliers of a busy machine).
#
# Usage: bench/read_bench.sh [BUILD_DIR] [INPUT_DIR] [RUNS]
#   BUILD_DIR  a build with read_file_bench (default: build-codec-rel, configured Release)
#   INPUT_DIR  generated inputs (default: /tmp/bench-inputs; generated when missing)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-codec-rel}
inputs=${2:-/tmp/bench-inputs}
runs=${3:-15}
bench=$build/bin/read_file_bench
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target read_file_bench)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
if [ ! -f "$inputs/img_large.dcm" ]; then
    /usr/bin/python3 /work/shared/bench/make_inputs.py "$inputs"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for name in img_large.dcm img_encaps.dcm sr_large.dcm; do
    f=$inputs/$name
    set -- "cat $f" "$bench $f"
    command -v dcmdump >/dev/null && set -- "$@" "dcmdump +M $f" "dcmdump +M +P 0009,0009 $f"
    command -v gdcmdump >/dev/null && set -- "$@" "gdcmdump $f"
    hyperfine -N -w 3 -r "$runs" --style none --export-json "$out/$name.json" "$@" >/dev/null
    /usr/bin/python3 - "$out/$name.json" "$name" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours = next(r for r in results if "read_file_bench" in r["command"])
print("%s" % sys.argv[2])
for r in results:
    label = r["command"].split(" /")[0].replace(ours["command"].split(" /")[0], "tarvex")
    if "read_file_bench" in r["command"]:
        label = "tarvex DCM_ReadFile"
    print("  %-28s median %8.1f ms (mean %8.1f ± %6.1f)   %5.2fx tarvex" % (
        label, r["median"] * 1e3, r["mean"] * 1e3, r["stddev"] * 1e3,
        r["median"] / ours["median"]))
PY
done
