// The path finder's rate of node expansions against a plain breadth-first
// search on the same grid, measured in one run: square rectangular grids of
// 64, 128 and 256 cells a side, a quarter of the cells blocked at random,
// searched from one corner for a target walled off in the other, so that
// both searches visit every cell reachable from the start (with diagonal
// steps). The two sides alternate round by round; the ratio printed for
// each size is the median over the rounds of the finder's nodes expanded
// per millisecond over the breadth-first search's (CPU time).

#include "RatioReporter.h"
#include "kgecore/pathfinder/KGEGridPathGraph.h"
#include "kgecore/pathfinder/KGEPathFinder.h"
#include "uslscore/math/USRand.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const s32 SIDES [] = { 64, 128, 256 };

//================================================================//
// Field
//================================================================//
// A context with one grid, a finder over it and the count of cells
// reachable from the start.
struct Field {

	KGEGlobals*         mContext = KGEGlobalsRegistry::Create ();
	KGEGrid*            mGrid = new KGEGrid ();
	KGEPathFinder*      mFinder = new KGEPathFinder ();
	s32                 mSide;
	s32                 mTarget;
	u32                 mReachable = 0;

	explicit Field ( s32 side ) : mSide ( side ), mTarget ( side * side - 1 ) {
		mGrid->Retain ();
		mFinder->Retain ();
		mGrid->Init ( side, side, 1.0f, 1.0f );
		mGrid->OnResize ();

		USRand::Seed ( 3 );
		for ( s32 y = 0; y < side; ++y ) {
			for ( s32 x = 0; x < side; ++x ) {
				mGrid->SetTile ( x, y, ( USRand::Next () % 4 ) ? 1 : 0, false );
			}
		}
		mGrid->SetTile ( 0, 0, 1, false );
		for ( s32 cell : { side * side - 2, side * side - 1 - side, side * side - 2 - side }) {
			mGrid->SetTileAtAddr (( u32 )cell, 0 );
		}

		KGEGridPathGraph* graph = new KGEGridPathGraph ();
		graph->SetGrid ( mGrid );
		mFinder->SetGraph ( graph );
		mReachable = this->BreadthFirst ();
	}

	~Field () {
		mFinder->Release ();
		mGrid->Release ();
		KGEGlobalsRegistry::Delete ( mContext );
	}

	// Visits every cell reachable from cell 0 through the eight steps of a
	// rectangular grid; answers how many.
	u32 BreadthFirst () const {
		const USLeanArray < u32 >& tiles = mGrid->GetTiles ();
		std::vector < u8 > seen ( tiles.Size (), 0 );
		std::vector < s32 > queue;
		queue.reserve ( tiles.Size ());
		queue.push_back ( 0 );
		seen [ 0 ] = 1;
		for ( size_t head = 0; head < queue.size (); ++head ) {
			s32 x = queue [ head ] % mSide;
			s32 y = queue [ head ] / mSide;
			for ( s32 dy = -1; dy <= 1; ++dy ) {
				for ( s32 dx = -1; dx <= 1; ++dx ) {
					s32 nx = x + dx;
					s32 ny = y + dy;
					if (( nx < 0 ) || ( ny < 0 ) || ( nx >= mSide ) || ( ny >= mSide )) continue;
					s32 cell = nx + ny * mSide;
					if ( seen [ cell ] || !tiles [( u32 )cell ]) continue;
					seen [ cell ] = 1;
					queue.push_back ( cell );
				}
			}
		}
		return ( u32 )queue.size ();
	}
};

const int ROUNDS = 5;

void Report ( benchmark::State& state, u32 nodes ) {
	state.counters [ "nodes" ] = nodes;
	state.counters [ "nodes/s" ] = benchmark::Counter ( nodes, benchmark::Counter::kIsIterationInvariantRate );
}

void PathFinder ( benchmark::State& state, s32 side ) {
	Field field ( side );
	for ( auto _ : state ) {
		field.mFinder->Init ( 0, field.mTarget );
		benchmark::DoNotOptimize ( field.mFinder->FindPath ( 0 ));
	}
	Report ( state, field.mReachable );
}

void BreadthFirst ( benchmark::State& state, s32 side ) {
	Field field ( side );
	u32 reached = 0;
	for ( auto _ : state ) {
		reached = field.BreadthFirst ();
		benchmark::DoNotOptimize ( reached );
	}
	Report ( state, reached );
}

std::string SideName ( const char* search, s32 side ) {
	return std::string ( search ) + "/" + std::to_string ( side );
}

} // namespace

int main ( int argc, char** argv ) {

	for ( int round = 1; round <= ROUNDS; ++round ) {
		std::string suffix = "/round:" + std::to_string ( round );
		for ( s32 side : SIDES ) {
			benchmark::RegisterBenchmark (( SideName ( "PathFinder", side ) + suffix ).c_str (), PathFinder, side )->Unit ( benchmark::kMillisecond );
			benchmark::RegisterBenchmark (( SideName ( "BreadthFirst", side ) + suffix ).c_str (), BreadthFirst, side )->Unit ( benchmark::kMillisecond );
		}
	}

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	// equal node counts: the ratio of rates is the inverse ratio of times
	for ( s32 side : SIDES ) {
		std::string label = "path finder / breadth-first search, nodes expanded per ms, " + std::to_string ( side ) + " x " + std::to_string ( side );
		reporter.PrintMedianRatio ( label.c_str (), SideName ( "BreadthFirst", side ), SideName ( "PathFinder", side ));
	}
	return 0;
}
