#!/usr/bin/env bash
# memory_exhaustion_end.sh <program> <script>: a leak held in a global ends
# the game while its window is open, the leak made in a frame and in a
# listener that the window system's reshape runs between frames, under the
# limit the build allows: a sanitizer's build under its allocator's limit of
# resident memory (past it the allocator refuses every block until the
# process holds less, so the end must need none), any other under a limit
# of address space. Each run prints the end line once and last, ends with
# status 3 and writes nothing on standard error but the sanitizer's notices
# of its limit: no signal, no fatal error of the window system, no
# terminate. No finalizer or listener of the script prints after the end.
# Answers 77 (skipped) without a display.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
program=$1
script=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Mesa's threads take address space by the processor count; bounded, the
# room the game leaves itself is the same everywhere. The C allocator is as
# the program sets it.
export LP_NUM_THREADS=2

failed=0
fail () {
	echo "FAIL: $*"
	failed=1
}

source "$(dirname "$0")/at_rest.sh"

sanitizer=0
ldd "$program" | grep -q libasan && sanitizer=1
if [ "$sanitizer" -eq 1 ]; then rest=$(at_rest VmRSS); else rest=$(at_rest VmSize); fi
[[ "$rest" =~ ^[0-9]+$ ]] || { echo "FAIL: no size at rest: $rest"; exit 1; }

END_LINE="Memory ran out: the game ends"
for place in frame reshape; do
	settings="PLACE = '$place' TITLE = 'memory end $place $$'"      # one of its kind on the display
	if [ "$sanitizer" -eq 1 ]; then
		ASAN_OPTIONS="allocator_may_return_null=1:soft_rss_limit_mb=$(( rest / 1024 + 256 )):detect_leaks=0" \
			timeout 240 "$program" -s "$settings" "$script" > out.txt 2> err.txt
	else
		( ulimit -v $(( rest + 262144 )); exec timeout 240 "$program" -s "$settings" "$script" ) > out.txt 2> err.txt
	fi
	status=$?

	[ "$status" -eq 3 ] || fail "$place: exit status $status"
	grep -q "not enough memory$" out.txt || fail "$place: no line of memory running out"
	[ "$(grep -cxF "$END_LINE" out.txt)" -eq 1 ] && [ "$(tail -n 1 out.txt)" = "$END_LINE" ] ||
		fail "$place: no end line last"
	! grep -q " ran$" out.txt || fail "$place: $(grep " ran$" out.txt | head -n 1)"
	! grep -v "soft rss limit" err.txt | grep -q . || fail "$place: standard error: $(head -c 2000 err.txt)"
	[ "$failed" -eq 0 ] || { cat out.txt; exit 1; }
done
exit 0
