#!/usr/bin/env bash
# memory_exhaustion_saves.sh <program> <script>: saves and loads asked for
# around memory running out, under a limit of address space, in a window of
# the test run's display, with the C allocator as the program sets it.
# Engine objects dropped once memory ran out leave the background work
# going: saves asked before and after land and call back, a 1 MiB load after
# them reads the file whole, the development program's network thread
# starts, and the game leaves with status 0. A saveAsync asked just before a
# held leak ends the game is written whole before the end (status 3), one
# stopped is not written. No line says a save or a load was lost, no
# assertion fires, nothing is said on standard error, no run ends by a
# signal or hangs.
# Answers 77 (skipped) without a display, and in a sanitizer's build, whose
# shadow memory does not fit under the limit.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
program=$1
script=$2
! ldd "$program" | grep -qE "lib[at]san" || exit 77

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# Mesa's threads bounded.
export LP_NUM_THREADS=2

failed=0
fail () {
	echo "FAIL: $*"
	failed=1
}

# The game's address space at rest, in KiB; the limit leaves it 256 MiB more.
source "$(dirname "$0")/at_rest.sh"
rest=$(at_rest VmSize)
[[ "$rest" =~ ^[0-9]+$ ]] || { echo "FAIL: no size at rest: $rest"; exit 1; }
limit=$(( rest + 262144 ))

for case in props images buffers http mixed held_main held_listener; do
	rm -f async.bin later.bin stopped.bin
	title="memory saves $case $$"      # one of its kind on the display
	( ulimit -v "$limit"; exec timeout 240 "$program" -s "CASE = '$case' TITLE = '$title'" "$script" ) > out.txt 2> err.txt
	status=$?

	[ "$(stat -c %s async.bin 2>/dev/null)" = 1048576 ] || fail "$case: async.bin was not written whole"
	[ ! -e stopped.bin ] || fail "$case: the stopped save was written"
	! grep -qE "was not (saved|loaded)" out.txt || fail "$case: a save or a load was lost"
	! grep -q "Assertion failed" out.txt err.txt || fail "$case: an assertion"
	[ ! -s err.txt ] || fail "$case: standard error: $(head -c 500 err.txt)"
	if [[ "$case" = held_* ]]; then
		[ "$status" -eq 3 ] || fail "$case: exit status $status"
		grep -qxF "Memory ran out: the game ends" out.txt || fail "$case: no end line"
	else
		[ "$status" -eq 0 ] || fail "$case: exit status $status"
		[ "$(cat later.bin 2>/dev/null)" = later ] || fail "$case: later.bin was not written"
		grep -qxF "called back: async.bin, later.bin" out.txt || fail "$case: the callbacks did not run"
		grep -qxF "loaded: 1048576" out.txt || fail "$case: async.bin was not loaded whole"
	fi
	[ "$failed" -eq 0 ] || { cat out.txt; exit 1; }
done
exit 0
