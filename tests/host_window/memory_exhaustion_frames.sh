#!/usr/bin/env bash
# memory_exhaustion_frames.sh <program> <script> <press_key> <kind> <compilers> <place>:
# memory runs out once in a place of the frame loop, under a limit of
# address space, in a window of the test run's display, the leak made of the
# kind (tables, or engine objects: prop, timer, image, buffer, prop2d,
# layer; or tables after eases: ease), with the compiler in each state given
# ("off on", "off" or "on"). The leak dropped, the game says which code died
# in one line and goes on drawing until it leaves by itself with status 0;
# held, it says so, then that the game ends, and ends with status 3. No run
# may end by a signal or hang.
# Answers 77 (skipped) without a display, and in a sanitizer's build, whose
# shadow memory does not fit under the limit.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
program=$1
script=$2
press_key=$3
kind=$4
compilers=$5
only=$6
! ldd "$program" | grep -qE "lib[at]san" || exit 77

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

# The game's address space at rest, in KiB; the limit leaves it 256 MiB more.
source "$(dirname "$0")/at_rest.sh"
rest=$(at_rest VmSize)
[[ "$rest" =~ ^[0-9]+$ ]] || { echo "FAIL: no size at rest: $rest"; exit 1; }
limit=$(( rest + 262144 ))

# place|the line that names the failing code, a pattern (a bad_alloc of new
# the message handler hears and a failed allocation of Lua's it does not
# are named alike; a coroutine by its function's place, as a traceback is)
places=(
	"coroutine|function <.*memory_exhaustion_frames\.lua:[0-9]+>: not enough memory"
	"timer|KGETimer's listener: not enough memory"
	"keyboard|KGEKeyboardSensor's callback: not enough memory"
	"finalizer|a script's finalizer: not enough memory"
	"grab|KGERenderMgr\.grabNextFrame's callback: not enough memory"
	"node|KGEScriptNode's callback: not enough memory"
	"loadAsync|KGEDataIOAction's callback: not enough memory"
	"new|KGETimer's listener: not enough memory"
)

for compiler in $compilers; do
	for entry in "${places[@]}"; do
		IFS='|' read -r place named <<< "$entry"
		[ "$place" = "$only" ] || continue
		for mode in dropped held; do
			run="$place $mode, $kind, compiler $compiler"
			title="memory $place $mode $kind $compiler $$"      # one of its kind on the display
			rm -f ready
			( ulimit -v "$limit"; exec timeout 240 "$program" \
				-s "jit.$compiler () PLACE = '$place' MODE = '$mode' KIND = '$kind' TITLE = '$title'" "$script" ) > out.txt 2> err.txt &
			game=$!
			if [ "$place" = keyboard ]; then
				while [ ! -e ready ] && kill -0 "$game" 2>/dev/null; do sleep 0.1; done
				"$press_key" "$title" a || fail "$run: no key sent"
			fi
			wait "$game"
			status=$?

			said=$(grep -c "not enough memory$" out.txt)
			[ "$said" -eq 1 ] || fail "$run: $said lines of memory running out"
			grep -qxE -- "$named" out.txt || fail "$run: no line \"$named\""
			! grep -q "the unfinished face is collected" out.txt || fail "$run: a second line for the memory error"
			! grep -q "C++ exception" out.txt || fail "$run: a C++ exception"
			[ ! -s err.txt ] || fail "$run: standard error: $(head -c 500 err.txt)"
			if [ "$mode" = dropped ]; then
				[ "$status" -eq 0 ] || fail "$run: exit status $status"
				grep -qxF "frames went on" out.txt || fail "$run: the frames did not go on"
			else
				[ "$status" -eq 3 ] || fail "$run: exit status $status"
				[ "$(grep -cxF "Memory ran out: the game ends" out.txt)" -eq 1 ] && \
					[ "$(tail -n 1 out.txt)" = "Memory ran out: the game ends" ] || fail "$run: no end line last"
			fi
			[ "$failed" -eq 0 ] || { cat out.txt; exit 1; }
		done
	done
done
exit 0
