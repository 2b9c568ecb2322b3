#!/usr/bin/env bash
# allocation_failures.sh <program> <scene> <data> <samples> [<jobs>]:
# the engine's allocations failed on purpose over one frame of a scene
# (allocation_failures.lua, DATA the sample game's folder), as SQLite tests
# its own. A first run counts the frame's allocations; then for each N taken
# (every one when samples is 0, else about that many at an even stride) one
# run fails the Nth alone, and one fails it and every one after. Every run
# must go on and leave by itself (status 0, "frames went on"), or end by
# itself with "Memory ran out: the game ends" once, after which only the
# saves that could not be written are named, and status 3; every save it
# asked is written whole or named; no run ends by a signal, terminate, a
# hang, a sanitizer's report or an assertion. The figures are printed last.
# Runs go side by side, jobs at a time (the processors by default). Answers
# 77 (skipped) without a display.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
program=$(realpath "$1")
scene=$(realpath "$2")
data=$(realpath "$3")
samples=$4
jobs=${5:-$(nproc)}

# the frame failed in: the start-up's work and the first frames' are done
frame=20
last=50

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# game DIR SETTING: the scene in DIR with the failures SETTING; its status.
game () {
	# a hang is stopped by SIGSEGV, which a sanitizer's build answers with
	# the stack it hung on
	( cd "$1" && KGE_FAIL_ALLOCATION=$2 exec timeout -s SEGV 120 "$program" \
		-s "DATA = '$data' TITLE = 'allocations $2 $$' LAST = $last" "$scene" ) > "$1/out.txt" 2> "$1/err.txt"
}

# verdict DIR STATUS: empty when the run did as it must, else why not.
verdict () {
	local dir=$1 status=$2 name
	case "$status" in
		0) grep -qxF "frames went on" "$dir/out.txt" || { echo "status 0 before the last frame"; return; } ;;
		3) [ "$(grep -cxF "Memory ran out: the game ends" "$dir/out.txt")" -eq 1 ] && \
			! sed '1,/^Memory ran out: the game ends$/d' "$dir/out.txt" | grep -qv "was not saved: " || \
			{ echo "no end line once, followed by the saves named alone"; return; } ;;
		124) echo "a hang"; return ;;
		*) echo "exit status $status"; return ;;
	esac
	if grep -qE "terminate called|Sanitizer|runtime error|Assertion failed|PANIC" "$dir/out.txt" "$dir/err.txt"; then
		grep -hE -m 1 "terminate called|Sanitizer|runtime error|Assertion failed|PANIC" "$dir/out.txt" "$dir/err.txt" | head -n 1
		return
	fi
	for name in $(sed -n 's/^save asked //p' "$dir/out.txt"); do
		if [ "$(cat "$dir/$name" 2>/dev/null)" != "$(printf 'S%.0s' $(seq 1024))" ] && \
			! grep -qF "'$name' was not saved" "$dir/out.txt" "$dir/err.txt"; then
			echo "$name asked, neither written nor named"
			return
		fi
	done
}

# one_run N MODE: prints "N MODE went-on|ended|FAIL why".
one_run () {
	local n=$1 mode=$2 dir setting status why
	dir=$(mktemp -d "$work/run.XXXXXX")
	setting="$frame:$n"
	[ "$mode" = onward ] && setting="$setting+"
	game "$dir" "$setting"
	status=$?
	why=$(verdict "$dir" "$status")
	if [ -n "$why" ]; then
		echo "$n $mode FAIL $why"
		mv "$dir" "$work/failed.$n.$mode"
		return
	fi
	[ "$status" -eq 0 ] && echo "$n $mode went-on" || echo "$n $mode ended"
	rm -rf "$dir"
}
export -f game verdict one_run
export program scene data frame last work

mkdir "$work/count"
game "$work/count" "$frame:count"
count=$(sed -n "s/^allocations in frame $frame: //p" "$work/count/out.txt")
if ! [[ "$count" =~ ^[0-9]+$ ]] || [ "$count" -eq 0 ]; then
	echo "FAIL: the counting run gave no count"
	cat "$work/count/out.txt" "$work/count/err.txt"
	exit 1
fi
stride=1
[ "$samples" -gt 0 ] && [ "$count" -gt "$samples" ] && stride=$(( count / samples ))

for n in $(seq 1 "$stride" "$count"); do
	echo "$n only"
	echo "$n onward"
done | xargs -P "$jobs" -n 2 bash -c 'one_run "$@"' _ > "$work/results.txt"

runs=$(wc -l < "$work/results.txt")
went_on=$(grep -c " went-on$" "$work/results.txt")
ended=$(grep -c " ended$" "$work/results.txt")
failed=$(grep -c " FAIL " "$work/results.txt")
echo "allocations in frame $frame: $count; N every $stride; runs: $runs; went on: $went_on; ended: $ended; failed: $failed"
for only in went-on ended; do
	for mode in only onward; do
		echo "  $mode, $only: $(grep -c " $mode $only$" "$work/results.txt")"
	done
done
if [ "$failed" -gt 0 ] || [ "$runs" -ne $(( went_on + ended )) ]; then
	sort -n "$work/results.txt" | grep " FAIL " | head -n 40
	# the first run of each kind of failure, as its output shows it
	sort -n "$work/results.txt" | sed -n 's/^\([0-9]*\) \([a-z]*\) FAIL \([a-z]* [a-z]*\).*/\3 \1 \2/p' | sort -u -k1,2 |
	while read -r _ _ n mode; do
		echo "--- $n $mode: standard output, last lines"
		tail -n 15 "$work/failed.$n.$mode/out.txt"
		echo "--- standard error"
		head -c 4000 "$work/failed.$n.$mode/err.txt"
	done
	exit 1
fi
exit 0
