#!/usr/bin/env bash
# Runs every fuzz program for SECONDS each (default 1200), two at a time, at the
# lowest priority. Builds the programs first in BUILD (default build-fuzz, configured
# with clang and TARVEX_BUILD_FUZZ=ON when missing).
#   fuzz/run_all.sh [SECONDS] [TARGET...]
# Corpora grow in BUILD/fuzz-corpus/<target>; findings land in BUILD/fuzz-findings/<target>;
# each run's log is BUILD/fuzz-logs/<target>.log. Runs go on past a finding (fork mode). The committed seeds (and, when present,
# the shared DICOM corpus for read_convert) start each corpus.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_dir="$(dirname "$here")"
seconds="${1:-1200}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(read_convert render text_dict toolkit_dict ini rle jpeg image)
fi
build="${BUILD:-$source_dir/build-fuzz}"
jobs="${FUZZ_PARALLEL:-2}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_BUILD_FUZZ=ON -DTARVEX_BUILD_GUI=OFF \
        -DTARVEX_SANITIZE=ON -DTARVEX_BUILD_BENCH=OFF >/dev/null
fi
nice -n 19 cmake --build "$build" --target fuzz_all -j2 >/dev/null

run_one() {
    local target="$1"
    local corpus="$build/fuzz-corpus/$target" findings="$build/fuzz-findings/$target/"
    mkdir -p "$corpus" "$findings" "$build/fuzz-logs"
    local extra=()
    [ -d "$here/regressions/$target" ] && extra+=("$here/regressions/$target")
    if [ "$target" = read_convert ] && [ -d "$source_dir/../shared/corpus/sr" ]; then
        extra+=("$source_dir/../shared/corpus/sr" "$source_dir/../shared/corpus/other")
    fi
    local status=0
    nice -n 19 "$build/bin/fuzz_$target" "$corpus" "$here/seeds/$target" "${extra[@]}" \
        -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=65536 \
        -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -artifact_prefix="$findings" -print_final_stats=1 \
        >"$build/fuzz-logs/$target.log" 2>&1 || status=$?
    echo "$target: exit $status, $(grep -c . <(ls "$findings")) finding(s), log $build/fuzz-logs/$target.log"
    return 0
}
export -f run_one
export build here source_dir seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
