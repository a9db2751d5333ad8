#!/usr/bin/env bash
# Runs every test of an already built tree: the C++ unit and integration tests (CTest).
set -euo pipefail
build_dir=${1:-build/dev}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
