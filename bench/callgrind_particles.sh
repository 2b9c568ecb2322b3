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

source "$(dirname "$0")/callgrind_count.sh"

SCALAR=$(count ScalarIntegration %.1f)
LANES=$(count LaneIntegration %.1f)
printf '%-18s %8s instructions per particle\n' ScalarIntegration "$SCALAR" LaneIntegration "$LANES"
awk -v a="$SCALAR" -v b="$LANES" 'BEGIN { printf "scalar loop / lane integration instruction ratio: %.2f\n", a / b }'
