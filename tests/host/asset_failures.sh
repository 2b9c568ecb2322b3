#!/usr/bin/env bash
# asset_failures.sh <program> <script> <sample folder>: runs the loader table
# of the script in a fresh temporary folder with no display and no sound
# device. After each "@@case FILE|CAUSE" marker exactly one line must name
# the file, and it must give the cause ("@@case FILE|CAUSE|+": one line or
# more, one of them giving the cause); after an "@@only FILE|CAUSE" marker
# that line must also be the only one. Standard error holds nothing but the
# no-display notice (no assertion report), and the script runs to its end.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

DISPLAY= KAVO_AUDIO_DEVICE=none "$1" -s "SAMPLE = '$3/'" "$2" > out.txt 2> err.txt
status=$?
failed=0
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; failed=1; }
grep -qx "@@end" out.txt || { echo "FAIL: the script did not run to its end"; failed=1; }
if [ "$(grep -vc "^No display found: scripts run without a window$" err.txt)" -ne 0 ]; then
	echo "FAIL: standard error: $(head -c 2000 err.txt)"
	failed=1
fi

awk '
	function check () {
		if ( file == "" ) return
		if ( count == 0 || ( count > 1 && !many )) { printf "FAIL: %s is named by %d lines\n", file, count; bad = 1 }
		else if ( !given ) { printf "FAIL: %s: \"%s\" does not say \"%s\"\n", file, named, cause; bad = 1 }
		else if ( only && ( lines != 1 )) { printf "FAIL: %s: %d lines, not its one\n", file, lines; bad = 1 }
	}
	/^@@/ {
		check ()
		file = ""
		if ( $0 ~ /^@@(case|only) / ) {
			split ( substr ( $0, 8 ), parts, "|" )
			file = parts [ 1 ]; cause = parts [ 2 ]; many = parts [ 3 ] == "+"; count = 0; named = ""; given = 0; lines = 0
			only = $0 ~ /^@@only /
			cases++
		}
		next
	}
	file != "" { lines++ }
	file != "" && index ( $0, file ) { count++; named = $0; if ( index ( $0, cause )) given = 1 }
	END { check (); if ( cases == 0 ) { print "FAIL: no cases ran"; bad = 1 } exit bad }
' out.txt || failed=1

[ "$failed" -eq 0 ] || cat out.txt
exit "$failed"
