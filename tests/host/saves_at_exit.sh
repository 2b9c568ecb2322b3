#!/usr/bin/env bash
# saves_at_exit.sh <program> <script> <windowless|window>: the saves a game
# asks for before it ends are written before the program ends, whole, and a
# stopped one is not (saves_at_exit.lua); nothing is printed. windowless runs
# without a display, the main chunk asking for the saves and then ending the
# game by KGESim.exit, by os.exit or by its own end. window runs in a window
# of the test run's display (skipped, 77, without one), the saves asked in a
# frame and the game ended by KGESim.exit or os.exit in that frame or two
# frames later.
set -u
program=$1
script=$2
mode=$3
if [ "$mode" = window ]; then
	[ -n "${DISPLAY:-}" ] || exit 77
	runs="frame:sim frame:os next:sim next:os"
	notice=""
else
	unset DISPLAY
	runs="chunk:chunk chunk:sim chunk:os"
	notice="No display found: scripts run without a window"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failed=0
fail () {
	echo "FAIL: $*"
	failed=1
}

for run in $runs; do
	when=${run%%:*}
	ending=${run#*:}
	rm -f ./*.bin
	timeout 120 "$program" -s "WHEN = '$when' ENDING = '$ending'" "$script" > out.txt 2> err.txt
	status=$?
	[ "$status" -eq 0 ] || fail "$run: exit status $status"
	[ "$(stat -c %s first.bin 2> /dev/null)" = 16777216 ] || fail "$run: first.bin was not written whole"
	[ "$(cat second.bin 2> /dev/null)" = second ] || fail "$run: second.bin was not written"
	[ ! -e stopped.bin ] || fail "$run: the stopped save was written"
	! ls -A | grep -qF ".saving-" || fail "$run: a save left its temporary file"
	[ ! -s out.txt ] || fail "$run: standard output: $(head -c 500 out.txt)"
	[ "$(cat err.txt)" = "$notice" ] || fail "$run: standard error: $(head -c 500 err.txt)"
done
exit $failed
