#!/usr/bin/env bash
# file_functions.sh <program> <script> <luajit>: runs the script in the program
# and in the luajit program, each in an empty folder of its own, and fails with
# the differences between their standard outputs.
set -u
luajit=$3
[ -x "$luajit" ] || { echo "FAIL: no luajit program at $luajit"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/engine" "$work/luajit"
( cd "$work/luajit" && "$luajit" "$2" > ../luajit.txt 2>&1 )
( cd "$work/engine" && "$1" "$2" > ../engine.txt 2> ../engine.err )
[ -s "$work/luajit.txt" ] || { echo "FAIL: luajit printed nothing"; exit 1; }
if ! diff "$work/luajit.txt" "$work/engine.txt"; then
	echo "FAIL: the engine's file functions answer otherwise than luajit's (< luajit, > engine)"
	exit 1
fi
