#!/usr/bin/env bash
# window_frames.sh <program> <script>: runs the script in the host under the
# display of the test run; it must end with status 0 after its frames ran.
# Answers 77 (skipped) without a display.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
timeout 60 "$1" "$2" > out.txt 2>&1
status=$?
cat out.txt
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
grep -qx "frames run: 10" out.txt || { echo "FAIL: the frames did not run"; exit 1; }
