#!/usr/bin/env bash
# window_every_time.sh [program] [runs]: starts the sample game the given
# number of times (30 by default), each under a virtual display of its own
# from `xvfb-run -a`, and counts the runs whose window opened and whose frames
# ran. The program defaults to build/kavogame (made by cmake/run-game.sh).
# Not part of the test run: it takes a few minutes.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/kavogame}
runs=${2:-30}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
cd "$root" || exit 1
unset DISPLAY

windows=0
for run in $(seq "$runs"); do
	KAVO_EXIT_AFTER=1 timeout 60 xvfb-run -a "$program" > "$out" 2>&1
	status=$?
	if [ "$status" -eq 0 ] && grep -q "window 640x480" "$out" && grep -q ": 1 s, " "$out"; then
		windows=$(( windows + 1 ))
	else
		echo "run $run: status $status"
		cat "$out"
	fi
done
echo "windows opened: $windows of $runs"
[ "$windows" -eq "$runs" ]
