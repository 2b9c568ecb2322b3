// The cost of a save (ZLSaveFile: a small file written beside its target and
// renamed over it, without a sync) in a folder that holds 10,000 other files,
// against the same save in a folder that holds only its target. A process
// reads a folder once, at its first save there, for the leftovers of saves
// cut short; each side makes that save as it is set up, so the rounds
// measure the saves a game makes after its first.
//
// Every side runs once per round and the sides alternate within a round, so
// load from other programs falls on both alike; the ratio printed is the
// median of the per-round ratios of CPU time.
//
// "bench_save --count SIDE N" runs one side N times outside the benchmark
// library, for bench/callgrind_save.sh to count its instructions.

#include "RatioReporter.h"
#include "Workload.h"
#include "support/TempDir.h"
#include "zlcore/ZLSaveFile.h"
#include "zlcore/zl_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int ROUNDS = 5;
const unsigned FULL_FOLDER_FILES = 10000;
const unsigned SAVES_PER_RUN = 20;
const std::string BYTES ( 64, 's' );

//================================================================//
// Folders
//================================================================//
// Made once for the whole run: one with the target alone, one with the
// target among the other files.
struct Folders {
	TempDir         mEmpty;
	TempDir         mFull;

	Folders () {
		zl_init ();
		char name [ 32 ];
		for ( unsigned i = 0; i < FULL_FOLDER_FILES; ++i ) {
			snprintf ( name, sizeof ( name ), "other%05u.bin", i );
			this->mFull.Write ( name, "" );
		}
	}

	~Folders () {
		zl_cleanup ();
	}
};

Folders& GetFolders () {
	static Folders folders;
	return folders;
}

//================================================================//
// Saves
//================================================================//
class Saves : public Workload {
	std::string     mTarget;

	void Save () {
		ZLSaveFile save;
		if ( !( save.Open ( this->mTarget.c_str ()) && ( save.Write ( BYTES.data (), BYTES.size ()) == BYTES.size ()) && save.Finish ( true, false ))) {
			fprintf ( stderr, "the save of %s failed\n", this->mTarget.c_str ());
			exit ( 1 );
		}
	}

public:

	explicit Saves ( const TempDir& folder ) :
		mTarget ( folder.Path ( "save.bin" )) {
		this->Save ();
	}

	unsigned Items () const override {
		return SAVES_PER_RUN;
	}

	void Run () override {
		for ( unsigned i = 0; i < SAVES_PER_RUN; ++i ) {
			this->Save ();
		}
	}
};

std::unique_ptr < Workload > MakeWorkload ( const std::string& side ) {
	if ( side == "SaveInEmptyFolder" ) return std::unique_ptr < Workload >( new Saves ( GetFolders ().mEmpty ));
	if ( side == "SaveInFullFolder" ) return std::unique_ptr < Workload >( new Saves ( GetFolders ().mFull ));
	return nullptr;
}

} // namespace

int main ( int argc, char** argv ) {

	if ( argc == 4 && strcmp ( argv [ 1 ], "--count" ) == 0 ) {
		return CountSide ( MakeWorkload, argv [ 2 ], atoi ( argv [ 3 ]));
	}

	const std::vector < std::string > sides = { "SaveInFullFolder", "SaveInEmptyFolder" };
	for ( int round = 1; round <= ROUNDS; ++round ) {
		RegisterRound ( MakeWorkload, sides, round );
	}

	benchmark::Initialize ( &argc, argv );
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks ( &reporter );

	std::string label = "save in a folder of " + std::to_string ( FULL_FOLDER_FILES ) + " files / in an empty folder time ratio";
	reporter.PrintMedianRatio ( label.c_str (), "SaveInFullFolder", "SaveInEmptyFolder" );
	benchmark::Shutdown ();
	return 0;
}
