#!/usr/bin/env bash
# leaks_at_exit.sh <program> <script>: runs the script in the host under the
# display of the test run with leak detection on; the script prints "the
# game ends" and ends the game itself. A sanitizer build's leak report may
# name only allocations made outside the engine: the GL driver keeps a few
# of its own to the end. Answers 77 (skipped) without a display.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" timeout 120 "$1" "$2" > out.txt 2>&1
status=$?
cat out.txt
grep -qx "the game ends" out.txt || { echo "FAIL: the script did not reach its end"; exit 1; }
if grep -qE "ERROR: AddressSanitizer|runtime error" out.txt; then
	echo "FAIL: a sanitizer report"
	exit 1
fi
# a frame of a leaked allocation's stack inside the engine's own code
if grep -qE "^ +#[0-9]+ 0x[0-9a-f]+ in [^ ]*(KGE|QN|AKU|US[A-Z]|zl_)" out.txt; then
	echo "FAIL: the engine's objects are still allocated at exit"
	exit 1
fi
[ "$status" -eq 0 ] || grep -q "ERROR: LeakSanitizer: detected memory leaks" out.txt || { echo "FAIL: exit status $status"; exit 1; }
