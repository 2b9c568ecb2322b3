#ifndef TESTS_SUPPORT_CYCLES_BELOW_THE_HEAP_H
#define TESTS_SUPPORT_CYCLES_BELOW_THE_HEAP_H

// Two programs whose collector cycles end with the threshold below the heap,
// as scripts: pauseZero ( pace ) sets a pause of 0 and makes 20,000 live
// tables, then 40,000 short-lived ones; finalizerChain ( pace ) keeps 50
// objects whose finalizers each make 1,000 tables and the next such object,
// while it keeps 200,000 small tables. Each calls pace () after every 1,000
// of its allocations (a frame's end, or coroutine.yield) and raises "a cycle
// per allocation" as soon as the cycles outrun one per 100 of them (a
// sentinel's finalizer counts the cycles); done says that it finished.
// Setting scale first multiplies the tables kept and short-lived, and
// setting strict to false drops the check. The text holds no single quote,
// so that a command line can carry it.
const char* const CYCLES_BELOW_THE_HEAP =
	"cycles, allocations, done = 0, 0, false\n"
	"scale = scale or 1\n"
	"local function sentinel () local p = newproxy ( true ) getmetatable ( p ).__gc = function () cycles = cycles + 1 sentinel () end end\n"
	"sentinel ()\n"
	"local first\n"
	"local function counted ( value, pace )\n"
	"	first = first or cycles\n"
	"	allocations = allocations + 1\n"
	"	if strict ~= false and cycles - first > 2 + allocations / 100 then\n"
	"		error ( string.format ( \"a cycle per allocation: %d cycles in %d allocations\", cycles - first, allocations ), 0 )\n"
	"	end\n"
	"	if allocations % 1000 == 0 then pace () end\n"
	"	return value\n"
	"end\n"
	"function pauseZero ( pace )\n"
	"	collectgarbage ( \"setpause\", 0 )\n"
	"	local live = {} for i = 1, 20000 * scale do live [ i ] = counted ({ i }, pace ) end\n"
	"	local ring = {} for i = 1, 40000 * scale do ring [ i % 256 ] = counted ({ i }, pace ) end\n"
	"	done = true\n"
	"end\n"
	"function finalizerChain ( pace )\n"
	"	local function chain ()\n"
	"		local p = newproxy ( true )\n"
	"		getmetatable ( p ).__gc = function () local t = {} for i = 1, 1000 do t [ i ] = { i } end chain () end\n"
	"	end\n"
	"	for i = 1, 50 do chain () end\n"
	"	local keep = {} for i = 1, 200000 * scale do keep [ i ] = counted ({ i }, pace ) end\n"
	"	done = true\n"
	"end\n";

#endif
