#!/usr/bin/env bash
# Instructions per sprite of every side of bench_sprites, counted by
# callgrind, and their ratios. The Lua setLoc path is the chunk and the node
# update less the node update alone, against the minimal method's chunk.
#
#     bash bench/callgrind_sprites.sh [path to a Release bench_sprites]
set -euo pipefail

BENCH=${1:-build-rel/bench/bench_sprites}
RUNS=${KGE_CALLGRIND_RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "$0")/callgrind_count.sh"

declare -A IR
for side in EngineEase EngineEaseGeneral RawEase EngineSetLoc MinimalSetLocCalls NodeUpdateAlone RawSetLoc; do
	IR[$side]=$(count "$side")
	printf '%-20s %8s instructions per sprite\n' "$side" "${IR[$side]}"
done

awk -v e="${IR[EngineEase]}" -v g="${IR[EngineEaseGeneral]}" -v r="${IR[RawEase]}" -v s="${IR[EngineSetLoc]}" -v m="${IR[MinimalSetLocCalls]}" \
	-v n="${IR[NodeUpdateAlone]}" -v q="${IR[RawSetLoc]}" 'BEGIN {
	printf "moveLoc ease step / raw loop instruction ratio: %.2f\n", e / r
	printf "moveLoc ease step less the node update: %.0f instructions per action (through ApplyAttr: %.0f)\n", e - n, g - n
	printf "Lua setLoc and node update / raw loop instruction ratio: %.2f\n", s / q
	printf "Lua setLoc call path (less the node update) / minimal method call instruction ratio: %.2f\n", ( s - n ) / m
}'
