# Sourced by the callgrind scripts of the benchmarks that take "--count SIDE RUNS".
# count SIDE [FORMAT]: instructions per item of one side of "$BENCH", counted
# only inside its CountedRun (setup left out), printed with FORMAT (default
# "%.0f"). Needs BENCH, RUNS and WORK set.
count () {
	local out="$WORK/${1//\//_}"
	valgrind --tool=callgrind --callgrind-out-file="$out.cg" --collect-atstart=no \
		--toggle-collect='*CountedRun*' "$BENCH" --count "$1" "$RUNS" > "$out.txt" 2> "$out.log"
	local items instructions
	items=$(awk '/^items/ { print $2 }' "$out.txt")
	instructions=$(callgrind_annotate "$out.cg" | awk '/PROGRAM TOTALS/ { gsub ( ",", "", $1 ); print $1 }')
	awk -v i="$instructions" -v n="$items" -v f="${2:-%.0f}\n" 'BEGIN { printf f, i / n }'
}
