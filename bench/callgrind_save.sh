#!/usr/bin/env bash
# Instructions a save of bench_save's two sides, counted by callgrind: stable
# where the time ratio swings with the machine's load. Prints each side and
# their ratio.
#
#     bash bench/callgrind_save.sh [path to a Release bench_save]
set -euo pipefail

BENCH=${1:-build-rel/bench/bench_save}
RUNS=${KGE_CALLGRIND_RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "$0")/callgrind_count.sh"

full=$(count SaveInFullFolder)
empty=$(count SaveInEmptyFolder)
printf '%-18s %8s instructions a save\n' SaveInFullFolder "$full" SaveInEmptyFolder "$empty"
awk -v a="$full" -v b="$empty" 'BEGIN { printf "save in a folder of 10000 files / in an empty folder instruction ratio: %.2f\n", a / b }'
