#!/usr/bin/env bash
# Lint the project's own sources with the root .clang-tidy, over a build's compile
# database, in parallel. Usage: scripts/clang_tidy.sh BUILD_DIR [JOBS]
# Fails when clang-tidy reports anything (the configuration turns warnings into errors).
set -euo pipefail
build=${1:?usage: clang_tidy.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
[[ -f "$build/compile_commands.json" ]] || { echo "no compile_commands.json in $build" >&2; exit 2; }
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
[[ -n "$runner" ]] || { echo "run-clang-tidy is not installed (apt package clang-tidy)" >&2; exit 2; }
# Every translation unit of the modules (tests are not linted yet), except those the build
# generates and the PDF stamper: clang 14 cannot compile the qpdf headers against this
# libstdc++ in C++20.
exec "$runner" -quiet -p "$build" -j "$jobs" \
    "^${src}/(?!build|app/print/src/paper_pdf\.cpp)(?!.*/tests/)[^/]+/"
