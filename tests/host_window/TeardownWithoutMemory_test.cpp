#include "GameWindowFixture.h"

#include "zlcore/ZLAllocationFailure.h"
#include "zlcore/ZLMemoryReserve.h"

namespace {

//----------------------------------------------------------------//
// Once the game ended for want of memory, or while memory is out, the
// engine's objects are still released: by the collector, when their faces
// are collected, and at the end by the context's teardown. A destructor
// that needed memory there would end the process in std::terminate, as a
// std::bad_alloc cannot leave one. The sample game, with its layers,
// props, text, effects, meshes and actions, run for some frames, and one
// object of every class, are let go while every allocation of the engine
// fails: the test passes when its process lives through the collection and
// the teardown.
class TeardownWithoutMemoryTest : public GameWindowFixture {
protected:

	void SetUp () override {
		GameWindowFixture::SetUp ();
		if ( IsSkipped ()) return;
		AKUSetWorkingDirectory ( KAVO_SOURCE_DIR );
	}

	void TearDown () override {
		ZLAllocationFailure::Disarm ();
	}
};

//----------------------------------------------------------------//
TEST_F ( TeardownWithoutMemoryTest, EveryObjectIsReleasedWithNoMemoryLeft ) {

	ASSERT_TRUE ( AKURunScript ( "Data/Scripts/config.lua" ));
	ASSERT_TRUE ( AKURunScript ( "Data/Scripts/main.lua" ));
	ASSERT_TRUE ( AKURunScript ( EVERY_CLASS_SCRIPT ));
	StartFrames ();
	for ( int frame = 0; frame < 30; ++frame ) {
		Steps ( 1 );
		AKURender ();
	}
	AKURunString ( "kept = nil" );

	ZLMemoryReserve::RanOut ();
	ZLAllocationFailure::Arm ( 1, true );
	AKURecoverMemory ();
	AKUFinalize ();
	ZLAllocationFailure::Disarm ();
	EXPECT_GT ( ZLAllocationFailure::Counted (), 0u ) << "the collection and the teardown asked for no memory";
}

} // namespace
