#!/usr/bin/env bash
# lua_module.sh <program> <module folder>: the program holds the one LuaJIT of
# the process (it loads no LuaJIT library), and a C module a script requires
# binds to it.
set -u
if ldd "$1" | grep -qi "luajit"; then
	echo "FAIL: $1 loads a LuaJIT library:"
	ldd "$1" | grep -i "luajit"
	exit 1
fi
out=$("$1" -s "package.cpath = '$2/lib?.so' local m = require ( 'kavo_lua_module' ) print ( 'sum', m.add ( 2, 3 ))" 2>&1)
echo "$out"
grep -qx "sum	5" <<< "$out" || { echo "FAIL: the module did not answer"; exit 1; }
