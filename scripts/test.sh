#!/usr/bin/env bash
# Runs every test of an already built tree: the C++ unit, integration and replayed fuzz tests
# (CTest) but the package test, the view's tests, and short coverage-guided fuzz runs.
set -euo pipefail
build_dir=${1:-build/dev}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

(cd web && npm run --silent typecheck && npm test)
# The package test (label "package") takes more than a minute on this tree: `make package-test`.
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" -LE package
bash scripts/fuzz.sh
