#!/usr/bin/env bash
# Instructions per call (Lua sides), per action-and-node pair (step sides)
# or per coroutine (coroutine sides) of every side of bench_sim, counted by
# callgrind: stable where the time ratios swing with the machine's load.
# Prints each side and its ratios.
#
#     bash bench/callgrind_sim.sh [path to a Release bench_sim]
set -euo pipefail

BENCH=${1:-build-rel/bench/bench_sim}
RUNS=${KGE_CALLGRIND_RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "$0")/callgrind_count.sh"

declare -A IR
SIDES="NodeMethodFromLua BareFunctionFromLua CheckudataMethodFromLua"
SIDES="$SIDES KGECoroutineStartFinish LuaCoroutineCreateResume KGECoroutineStartFinishArgs LuaCoroutineCreateResumeArgs"
SIDES="$SIDES KGECoroutineResume LuaCoroutineResume"
for size in 1000 10000 100000; do
	SIDES="$SIDES EngineStep/$size SameRulesStep/$size PlainStep/$size"
done
for side in $SIDES; do
	IR[$side]=$(count "$side")
	printf '%-26s %8s instructions per item\n' "$side" "${IR[$side]}"
done

ratio () {
	awk -v a="${IR[$2]}" -v b="${IR[$3]}" -v label="$1" 'BEGIN { printf "%s: %.2f\n", label, a / b }'
}
ratio "node method / bare lua_CFunction call instruction ratio" NodeMethodFromLua BareFunctionFromLua
ratio "node method / luaL_checkudata method call instruction ratio" NodeMethodFromLua CheckudataMethodFromLua
ratio "KGECoroutine start+finish / coroutine.create+resume instruction ratio" KGECoroutineStartFinish LuaCoroutineCreateResume
ratio "KGECoroutine start+finish with 3 arguments / coroutine.create+resume with 3 instruction ratio" \
	KGECoroutineStartFinishArgs LuaCoroutineCreateResumeArgs
ratio "KGECoroutine resume in an update / coroutine.resume instruction ratio" KGECoroutineResume LuaCoroutineResume
for size in 1000 10000 100000; do
	ratio "simulation step / same-rules C++ loop instruction ratio at $size pairs" "EngineStep/$size" "SameRulesStep/$size"
	ratio "simulation step / plain C++ loops instruction ratio at $size pairs" "EngineStep/$size" "PlainStep/$size"
done
