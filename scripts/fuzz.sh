#!/usr/bin/env bash
# Coverage-guided fuzzing of every parser with clang's libFuzzer, each target for a bounded time,
# one after another, on FUZZ_JOBS processes that share the target's corpus.
#   scripts/fuzz.sh          a short run on a copy of each seed corpus, stopping at the first
#                            crash, timeout or out-of-memory input (scripts/test.sh)
#   scripts/fuzz.sh --grow   (make fuzz) starts a process again after each of them, then
#                            merges what the run found into tests/fuzz/corpus/<subject>,
#                            minimised (-merge=1)
# FUZZ_SECONDS is the time per target, FUZZ_RUNS (optional) the executions after which a target
# stops sooner, FUZZ_TARGETS a subset of the targets (all by default).
# Prints, per target: executions, executions per second, coverage (edges, features), failures.
set -euo pipefail
cd "$(dirname "$0")/.."
grow=false
[[ ${1:-} == --grow ]] && grow=true
seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-1}
runs_bound=${FUZZ_RUNS:-}
build_dir=build/fuzz
# Recording allocation stacks slows the allocation-heavy targets by nearly half; replaying a
# failed input (the target run on the input's path) reports them.
export ASAN_OPTIONS=malloc_context_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${JOBS:-4}" >/dev/null
targets=${FUZZ_TARGETS:-$(cat "$build_dir/tests/fuzz/fuzz_targets.txt")}

# The executions a libFuzzer log reports (its final statistics, printed on a failure too).
executions() { sed -n 's/^stat::number_of_executed_units: //p' "$1" | tail -n 1; }

# One of the processes fuzzing a target until the deadline or its share of the executions; with
# --grow, a process that failed is followed by a new one. An interrupted process (SIGINT, exit
# status 72) ends its share early.
worker() {
  local binary=$1 work=$2 index=$3 deadline=$4 runs=$5 attempt=0 log executed status
  while ((deadline - $(date +%s) > 0)) && [[ -z $runs || $runs -gt 0 ]]; do
    attempt=$((attempt + 1))
    log=$work/log.$index.$attempt
    status=0
    "$binary" -max_total_time=$((deadline - $(date +%s))) -runs="${runs:--1}" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
      >"$log" 2>&1 || status=$?
    ((status == 0 || status == 72)) && return 0
    [[ $grow == true ]] || return 1
    executed=$(executions "$log")
    [[ -z $runs ]] || runs=$((runs - ${executed:-0}))
  done
}

summary=$(printf '%-20s %14s %9s %7s %7s %s' target executions exec/s cov ft failed-inputs)
failed=0
for target in $targets; do
  subject=${target%_fuzz}
  corpus=tests/fuzz/corpus/$subject
  binary=$build_dir/tests/fuzz/$target
  work=$build_dir/runs/$subject
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts" "$corpus"
  cp -r "$corpus/." "$work/corpus/"
  echo "fuzz: $target for ${seconds}s on $jobs processes"
  start=$(date +%s)
  ok=true
  pids=()
  for ((index = 1; index <= jobs; index++)); do
    worker "$binary" "$work" "$index" $((start + seconds)) "${runs_bound:+$((runs_bound / jobs))}" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || ok=false; done
  elapsed=$(($(date +%s) - start))
  runs=0 cov=0 ft=0
  for log in "$work"/log.*; do
    runs=$((runs + $(executions "$log" || echo 0)))
    # The coverage of a process's last status line ("#<n> DONE cov: <edges> ft: <features> ...").
    read -r c f < <(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 | awk '{print $2, $4}') || true
    ((${c:-0} > cov)) && cov=$c
    ((${f:-0} > ft)) && ft=$f
  done
  failures=$(find "$work/artifacts" -type f | wc -l)
  if [[ $ok == false ]] || ((failures > 0)); then
    failed=1
    # A failure's report ends with the sanitizer's or libFuzzer's SUMMARY line.
    tail -n 40 "$(grep -l '^SUMMARY: ' "$work"/log.* | head -n 1 || echo "$work/log.1.1")"
    echo "fuzz: $target: the inputs that failed are in $work/artifacts"
  fi
  summary+=$'\n'$(printf '%-20s %14s %9s %7s %7s %s' "$target" "$runs" $((runs / (elapsed > 0 ? elapsed : 1))) \
    "$cov" "$ft" "$failures")
  if [[ $grow == true ]]; then
    minimal=$work/minimal
    mkdir -p "$minimal"
    "$binary" -merge=1 -timeout=10 -rss_limit_mb=2048 "$minimal" "$work/corpus" >"$work/merge.log" 2>&1
    find "$corpus" -type f -delete
    cp -r "$minimal/." "$corpus/"
    echo "fuzz: $corpus now holds $(find "$corpus" -type f | wc -l) inputs," \
      "$(du -sh --apparent-size "$corpus" | cut -f1):" \
      "$(sed -n 's/^MERGE-OUTER: [0-9]* new files with \([0-9]*\) new features added; \([0-9]*\) new coverage edges/\2 edges, \1 features/p' "$work/merge.log")"
  fi
done
echo "$summary"
exit "$failed"
