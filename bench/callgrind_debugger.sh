#!/usr/bin/env bash
# Instructions a pass of bench_debugger's hot loop under the debugger's hook,
# counted by callgrind: stable where the time figures swing with the machine's
# load. With a breakpoint in another file, and with a false condition on the
# loop's line, asked at every pass; their difference is what the condition
# costs a hit.
#
#     bash bench/callgrind_debugger.sh [path to a Release bench_debugger]
set -euo pipefail

BENCH=${1:-build-rel/bench/bench_debugger}
RUNS=${KGE_CALLGRIND_RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "$0")/callgrind_count.sh"

elsewhere=$(count DevBreakpointElsewhere)
condition=$(count DevCondition)
printf '%-24s %8s instructions a pass\n' DevBreakpointElsewhere "$elsewhere" DevCondition "$condition"
printf 'false condition: %s instructions a hit, %s beyond a breakpoint in another file\n' "$condition" "$((condition - elsewhere))"
