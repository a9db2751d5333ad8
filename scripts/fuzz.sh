#!/usr/bin/env bash
# Coverage-guided fuzzing of every parser with clang's libFuzzer, each for a bounded time.
set -euo pipefail
seconds=${FUZZ_SECONDS:-20}
build_dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVREL_FUZZ=ON -DTAVREL_SANITIZE=ON -DTAVREL_BUILD_SHELL=OFF -DTAVREL_BUILD_BENCH=OFF >/dev/null
targets=$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(nproc)" --target $targets
for target in $targets; do
  subject=${target%_fuzz}
  work=$(mktemp -d)
  cp -r "tests/fuzz/corpus/$subject/." "$work/" 2>/dev/null || true
  echo "fuzz: $target for ${seconds}s"
  "$build_dir/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
