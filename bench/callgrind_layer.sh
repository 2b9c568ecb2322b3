#!/usr/bin/env bash
# Instructions a sprite of steady frames of bench_layer, counted by
# callgrind: the code of the benchmark program itself (the engine, or the
# raw loop) apart from the GL library and the rest of the system, and every
# instruction of the main thread. Only the measured frames are counted
# (EngineFrame, RawFrame), not the scene's set-up or warm-up frame; the
# software renderer draws on the main thread (LP_NUM_THREADS=0).
#
#     bash bench/callgrind_layer.sh [path to a Release bench_layer] [scene...]
set -euo pipefail

BENCH=$(realpath "${1:-build-rel/bench/bench_layer}")
shift || true
SCENES=${*:-plain tint atlas rotate}
COUNTS=${KGE_CALLGRIND_COUNTS:-10000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# count SIDE SCENE N FRAME: "own total" instructions a sprite
count () {
	local out="$WORK/$1-$2-$3"
	LP_NUM_THREADS=0 valgrind --tool=callgrind --callgrind-out-file="$out.cg" --collect-atstart=no \
		--toggle-collect="*$4*" "$BENCH" --benchmark_filter="^$1/$2/$3/round:1\$" \
		--benchmark_min_time=0.01 > "$out.txt" 2> "$out.log"
	local frames
	# the console reporter colours its lines even into a file
	frames=$(sed 's/\x1b\[[0-9;]*m//g' "$out.txt" | awk -v name="$1/$2/$3/round:1" '$1 == name { print $6 }')
	callgrind_annotate --threshold=100 --inclusive=no "$out.cg" > "$out.ann"
	awk -v bench="[$BENCH]" -v n="$3" -v frames="$frames" '
		/PROGRAM TOTALS/ { gsub ( ",", "", $1 ); total = $1 }
		index ( $0, bench ) { gsub ( ",", "", $1 ); own += $1 }
		END { printf "%.0f %.0f\n", own / ( n * frames ), total / ( n * frames ) }' "$out.ann"
}

for scene in $SCENES; do
	for n in $COUNTS; do
		read -r engineOwn engineTotal <<< "$(count Engine "$scene" "$n" EngineFrame)"
		read -r rawOwn rawTotal <<< "$(count Raw "$scene" "$n" RawFrame)"
		printf '%-7s %6s sprites: engine %5s own / %6s total, raw loop %4s own / %6s total instructions a sprite (%.1fx own)\n' \
			"$scene" "$n" "$engineOwn" "$engineTotal" "$rawOwn" "$rawTotal" "$( awk -v a="$engineOwn" -v b="$rawOwn" 'BEGIN { print a / b }' )"
	done
done
