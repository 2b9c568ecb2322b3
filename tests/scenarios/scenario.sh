#!/usr/bin/env bash
# scenario.sh <program> <root> <script>: plays a scenario script in the game
# from the repository's root under the display of the test run. It passes
# when the game ends by itself with status 0 after printing "NAME: passed",
# with no failed check and no sanitizer report on the way. Answers 77
# (skipped) without a display.
set -u
[ -n "${DISPLAY:-}" ] || exit 77
cd "$2" || exit 1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timeout 300 "$1" "$3" > "$out" 2>&1
status=$?
grep -v '^TEXTURE: ' "$out"
name=$(basename "$3" .lua)
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; exit 1; }
! grep -qE "^FAIL: |Sanitizer|runtime error" "$out" || exit 1
grep -qx "$name: passed" "$out" || { echo "FAIL: $name did not pass"; exit 1; }
