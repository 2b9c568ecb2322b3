#!/usr/bin/env bash
# bash fuzz/run.sh SECONDS [NAME...]
# Builds the fuzz harnesses with clang, libFuzzer, ASan and UBSan in build-fuzz/,
# writes their seeds and runs each harness (every one, or the named ones) for
# SECONDS over its seeds and the corpus it has grown in earlier runs. Prints
# each harness's executions and crashes; fails when any harness crashed.
set -euo pipefail
seconds=${1:?usage: bash fuzz/run.sh SECONDS [NAME...]}
shift
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KGE_FUZZ_BUILD:-$root/build-fuzz}"

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKGE_FUZZ=ON -DKGE_BUILD_TESTS=OFF -DKGE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_harnesses --parallel "${KGE_FUZZ_JOBS:-4}"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for harness in "$build"/fuzz/fuzz_*; do names+=("${harness##*/fuzz_}"); done
fi
python3 "$root/fuzz/seeds.py" "$build/fuzz/seeds" "${names[@]}"

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
failed=0
for name in "${names[@]}"; do
  corpus="$build/fuzz/corpus/$name"
  artifacts="$build/fuzz/artifacts/$name/"
  log="$build/fuzz/$name.log"
  mkdir -p "$corpus" "$artifacts"
  status=0
  ( cd "$build/fuzz" && "./fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts" \
      "$corpus" "$build/fuzz/seeds/$name" ) >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz $name: ${runs:-0} executions, 0 crashes"
  else
    failed=1
    echo "fuzz $name: CRASHED (status $status); log $log, input in $artifacts"
    grep -m 5 -E 'ERROR|runtime error|fuzz check failed|SUMMARY' "$log" || true
  fi
done
exit $failed
