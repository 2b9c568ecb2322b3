#!/usr/bin/env bash
# Instructions per particle of the four-wide integration and of the scalar
# loop, counted by callgrind: stable where the time ratio swings with the
# machine's load. Prints both and their ratio.
#
#     bash bench/callgrind_particles.sh [path to a Release bench_particles]
set -euo pipefail

BENCH=${1:-build-rel/bench/bench_particles}
RUNS=${KGE_CALLGRIND_RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# count SIDE: instructions per particle of one side, setup left out
count () {
	local out="$WORK/$1"
	valgrind --tool=callgrind --callgrind-out-file="$out.cg" --collect-atstart=no \
		--toggle-collect='*CountedRun*' "$BENCH" --count "$1" "$RUNS" > "$out.txt" 2> "$out.log"
	local items instructions
	items=$(awk '/^items/ { print $2 }' "$out.txt")
	instructions=$(callgrind_annotate "$out.cg" | awk '/PROGRAM TOTALS/ { gsub ( ",", "", $1 ); print $1 }')
	awk -v i="$instructions" -v n="$items" 'BEGIN { printf "%.1f\n", i / n }'
}

SCALAR=$(count ScalarIntegration)
LANES=$(count LaneIntegration)
printf '%-18s %8s instructions per particle\n' ScalarIntegration "$SCALAR" LaneIntegration "$LANES"
awk -v a="$SCALAR" -v b="$LANES" 'BEGIN { printf "scalar loop / lane integration instruction ratio: %.2f\n", a / b }'
