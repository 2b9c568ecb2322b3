#!/usr/bin/env bash
# Instructions per particle of the four-wide integration and of the scalar
# loop, counted by callgrind: stable where the time ratio swings with the
# machine's load. Prints both and their ratio. Then the engine's particle
# system: instructions a live particle of steady frames (EngineParticleFrame:
# one step and the frame's draw), the program's own code (the engine) apart
# from the GL library and the rest of the system, and every instruction of
# the main thread; the software renderer draws on the main thread
# (LP_NUM_THREADS=0). Needs a display for the engine's side.
#
#     bash bench/callgrind_particles.sh [path to a Release bench_particles]
set -euo pipefail

BENCH=$(realpath "${1:-build-rel/bench/bench_particles}")
RUNS=${KGE_CALLGRIND_RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

source "$(dirname "$0")/callgrind_count.sh"

SCALAR=$(count ScalarIntegration %.1f)
LANES=$(count LaneIntegration %.1f)
printf '%-18s %8s instructions per particle\n' ScalarIntegration "$SCALAR" LaneIntegration "$LANES"
awk -v a="$SCALAR" -v b="$LANES" 'BEGIN { printf "scalar loop / lane integration instruction ratio: %.2f\n", a / b }'

out="$WORK/engine"
LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$out.cg" --collect-atstart=no \
	--toggle-collect='*EngineParticleFrame*' "$BENCH" --benchmark_filter='^EngineParticles$' \
	--benchmark_min_time=0.01 > "$out.txt" 2> "$out.log"
# the console reporter colours its lines even into a file
frames=$(sed 's/\x1b\[[0-9;]*m//g' "$out.txt" | awk '$1 == "EngineParticles" { print $6 }')
live=$(awk '/^engine particle frames at/ { print $5 }' "$out.txt")
callgrind_annotate --threshold=100 --inclusive=no "$out.cg" > "$out.ann"
awk -v bench="[$BENCH]" -v frames="$frames" -v live="$live" '
	/PROGRAM TOTALS/ { gsub ( ",", "", $1 ); total = $1 }
	index ( $0, bench ) { gsub ( ",", "", $1 ); own += $1 }
	END { printf "EngineParticles: %.0f own / %.0f total instructions a live particle (%s live, %s frames)\n", own / ( live * frames ), total / ( live * frames ), live, frames }' "$out.ann"
