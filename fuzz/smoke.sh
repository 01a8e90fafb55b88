#!/usr/bin/env bash
# CI smoke: builds the fuzz programs (clang, TARVEX_BUILD_FUZZ=ON) and runs each one for
# SECONDS (default 60) on the committed seeds and regressions, two at a time. Exits non-zero
# on the first crash, leak, timeout or out-of-memory of any program; the finding is in
# BUILD/fuzz-smoke/<target>/. Nothing is written into the source tree.
# The mutations follow a fixed seed (FUZZ_SEED, default 1), so every run of one commit meets
# the same inputs in the same order; give another seed to explore further.
#   fuzz/smoke.sh [SECONDS]          BUILD defaults to build-fuzz beside the sources
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
seconds="${1:-60}"
seed="${FUZZ_SEED:-1}"
build="${BUILD:-$source_dir/build-fuzz}"
targets=(read_convert render text_dict toolkit_dict ini rle jpeg image)

if ! command -v clang++ >/dev/null; then
    echo "fuzz smoke: clang++ not found" >&2
    exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_BUILD_FUZZ=ON -DTARVEX_BUILD_GUI=OFF \
        -DTARVEX_SANITIZE=ON -DTARVEX_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_all -j2 >/dev/null

smoke_one() {
    local target="$1"
    local work="$build/fuzz-smoke/$target"
    rm -rf "$work"
    mkdir -p "$work/corpus"
    # A hard stop well past the fuzzer's own limit, in case it wedges.
    # Regression folders exist only for targets that have findings (git keeps no empty folder).
    local inputs=("$here/seeds/$target")
    [ -d "$here/regressions/$target" ] && inputs+=("$here/regressions/$target")
    if timeout $((seconds + 120)) nice -n 10 "$build/bin/fuzz_$target" "$work/corpus" \
        "${inputs[@]}" \
        -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$work/" >"$work/log" 2>&1; then
        echo "fuzz smoke: $target ok ($(grep -ac 'NEW' "$work/log") new inputs)"
    else
        echo "fuzz smoke: $target FAILED, see $work/log and $work/" >&2
        tail -n 30 "$work/log" >&2
        return 1
    fi
}
export -f smoke_one
export build here seconds seed
printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'smoke_one {}'
