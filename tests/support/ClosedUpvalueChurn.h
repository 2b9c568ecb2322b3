#ifndef TESTS_SUPPORT_CLOSED_UPVALUE_CHURN_H
#define TESTS_SUPPORT_CLOSED_UPVALUE_CHURN_H

#include <lua.hpp>

// A game's frame that keeps a fresh table in a closed upvalue (a local of a
// module or of an enclosing function), as a script: churnFrame () makes a new
// 6,000-entry table, stores it there and samples the heap's peak;
// finishedCycles counts the collector's cycles (a finalizer that makes the
// next one). The text holds no single quote, so that a command line can
// carry it.
const char* const CLOSED_UPVALUE_CHURN =
	"finishedCycles, heapPeakKiB = 0, 0\n"
	"local function sentinel () local p = newproxy ( true ) getmetatable ( p ).__gc = function () finishedCycles = finishedCycles + 1 sentinel () end end\n"
	"sentinel ()\n"
	"local function closedChurn () local keep return function () local t = {} for i = 1, 6000 do t [ i ] = i end keep = t end end\n"
	"local churn = closedChurn ()\n"
	"function churnFrame () churn () heapPeakKiB = math.max ( heapPeakKiB, collectgarbage ( \"count\" )) end\n"
	// After the frames: what is live after a full collection plus the
	// garbage of one frame, in KiB.
	"function churnLiveAndGarbageKiB ()\n"
	"	collectgarbage ()\n"
	"	local live = collectgarbage ( \"count\" )\n"
	"	collectgarbage ( \"stop\" ) churn () local garbage = collectgarbage ( \"count\" ) - live collectgarbage ( \"restart\" )\n"
	"	return live + garbage\n"
	"end\n";

// A live heap beside the churn, as a game has: 100,000 small tables kept.
const char* const CHURN_LIVE_HEAP = "churnLive = {} for i = 1, 100000 do churnLive [ i ] = { i } end\n";

// What the frames left: the cycles finished, the heap's peak, and the live
// heap plus a frame's garbage (a full collection, run here).
struct ChurnFigures {
	double      mCycles = 0.0;
	double      mHeapPeakKiB = 0.0;
	double      mLiveAndGarbageKiB = 0.0;
};

inline ChurnFigures ReadChurnFigures ( lua_State* L ) {
	ChurnFigures figures;
	lua_getglobal ( L, "finishedCycles" );
	lua_getglobal ( L, "heapPeakKiB" );
	figures.mCycles = lua_tonumber ( L, -2 );
	figures.mHeapPeakKiB = lua_tonumber ( L, -1 );
	lua_pop ( L, 2 );
	lua_getglobal ( L, "churnLiveAndGarbageKiB" );
	if ( lua_pcall ( L, 0, 1, 0 ) == 0 ) {
		figures.mLiveAndGarbageKiB = lua_tonumber ( L, -1 );
	}
	lua_pop ( L, 1 );
	return figures;
}

#endif
