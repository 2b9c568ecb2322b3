#ifndef TESTS_SUPPORT_RUNAWAY_RECURSION_H
#define TESTS_SUPPORT_RUNAWAY_RECURSION_H

// Defines runawayRecursion ( extra ), which answers a recursion that never
// ends, on line 1 of the chunk "recursion", whose frames hold 2 * extra more
// values than the bare recursion's (extra parameters and a local copy of
// each). Frames of other sizes meet the stack's limit at other points, in the
// interpreter and in compiled code, which checks the stack once for several
// calls.
const char* const RUNAWAY_RECURSION =
	"function runawayRecursion ( extra )\n"
	"	local params = ''\n"
	"	for i = 1, extra do params = params .. ', a' .. i end\n"
	"	local copies = extra > 0 and 'local ' .. params:sub ( 3 ) .. ' = ' .. params:sub ( 3 ) .. ' ' or ''\n"
	"	local source = 'local rec rec = function ( n' .. params .. ' ) ' .. copies .. 'return 1 + rec ( n + 1' .. params .. ' ) end return rec'\n"
	"	return assert ( loadstring ( source, '=recursion' )) ()\n"
	"end\n";

#endif
