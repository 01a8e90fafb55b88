#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice:
# a Debug build with AddressSanitizer + UndefinedBehaviorSanitizer (then clang-tidy over it),
# and a Release build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="$(nproc)"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
[ -z "${DISPLAY:-}" ] && export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

run_build() {
    local dir="$1"; shift
    cmake -S "$root" -B "$root/$dir" -G Ninja "$@"
    cmake --build "$root/$dir" -j "$jobs"
    ctest --test-dir "$root/$dir" --output-on-failure -j "$jobs" --timeout 900
}
run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DTARVEX_SANITIZE=ON -DTARVEX_BUILD_BENCH=OFF
# Lint over that build's compile database (its generated headers now exist).
bash "$root/scripts/clang_tidy.sh" "$root/build-asan" "$jobs"
# Every fuzz target for one minute on the committed seeds and regressions (clang, ASan+UBSan).
BUILD="$root/build-fuzz" bash "$root/fuzz/smoke.sh" 60
run_build build-release -DCMAKE_BUILD_TYPE=Release
