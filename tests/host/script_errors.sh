#!/usr/bin/env bash
# script_errors.sh <release program> <development program> <script>: runs the
# script, then a main chunk that fails, in both programs under the display of
# the test run. Both must print the same reports: the message and the stack
# traceback of every error, with the line of each failing frame. Answers 77 (skipped) without a display.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'local function explode ()\n\terror ( "main chunk failed" )\nend\nexplode ()\n' > main_error.lua

failed=0
fail () {
	echo "FAIL: $*"
	failed=1
}

for program in "$1" "$2"; do
	name=$(basename "$program")
	timeout 60 "$program" "$3" main_error.lua > "$name.txt" 2> "$name.err"
	status=$?
	[ "$status" -eq 0 ] || fail "$name: exit status $status"
	[ ! -s "$name.err" ] || fail "$name: standard error: $(head -c 2000 "$name.err")"
	for line in "No such attribute" "main_error.lua:2: main chunk failed" "frames went on" \
			"KGETimer's listener: not enough memory" "<nil error>" \
			"resumed by hand with run's argument" "the hand resume answers true yielded" "then updated with step 0"; do
		grep -qxF -- "$line" "$name.txt" || fail "$name: no output line: $line"
	done
	for text in "coroutine failed" "callback failed" "script_errors.lua:20: attempt to index a boolean value" "script_errors.lua:37: stack overflow"; do
		grep -qF -- "$text" "$name.txt" || fail "$name: no report of: $text"
	done
	grep -qE -- "^	[^ ]*script_errors.lua:20 in function 'index'$" "$name.txt" || fail "$name: the coroutine's failing frame has no line"
	[ "$(grep -cx 'stack traceback:' "$name.txt")" -ge 5 ] || fail "$name: not every report has its stack traceback"
done

release=$(basename "$1").txt
development=$(basename "$2").txt
cmp -s "$release" "$development" || fail "the programs print different reports:
$(diff "$release" "$development" | head -c 3000)"
[ "$failed" -eq 0 ] || cat "$release"
exit "$failed"
