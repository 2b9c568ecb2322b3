#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/scene/KGESurfaceSampler2D.h"
#include "kgecore/space/KGETransform.h"
#include "kgecore/node/KGENodeMgr.h"
#include "support/LuaScriptFixture.h"

namespace {

// The sampling rectangle (0, 0)-(10, 10), sampler coordinates shifted by
// (100, 0) from the world's.
class KGESurfaceSampler2DTest : public LuaScriptFixture {
protected:

	KGESurfaceSampler2D     mSampler;

	void SetUp () override {
		LuaScriptFixture::SetUp ();
		USAffine3D shift;
		shift.Ident ();
		shift.m [ 9 ] = 100.0f;
		USRect rect;
		rect.Init ( 0.0f, 0.0f, 10.0f, 10.0f );
		mSampler.Init ( shift, rect );
	}
};

//----------------------------------------------------------------//
// A segment is dropped only when both its ends lie on or beyond one edge.
TEST_F ( KGESurfaceSampler2DTest, SegmentsBeyondOneEdgeAreDropped ) {

	struct Case {
		float   mX0, mY0, mX1, mY1;
		bool    mKept;
	};
	const Case cases [] = {
		{ 2, 2, 8, 8, true },
		{ 0, 2, 0, 8, false },          // on the left edge
		{ -5, 5, 15, 5, true },         // across, no end inside
		{ -5, 1, -1, 9, false },
		{ 10, 1, 12, 9, false },
		{ 1, -3, 9, 0, false },
		{ 1, 10, 9, 11, false },
		{ -1, 5, 5, 5, true },
		{ -5, -5, 15, 15, true },       // across the corners
	};
	for ( const Case& test : cases ) {
		mSampler.Reset ();
		mSampler.AddSurfaceFromWorld ( test.mX0, test.mY0, test.mX1, test.mY1 );
		EXPECT_EQ ( mSampler.GetCount (), test.mKept ? 1u : 0u ) << test.mX0 << "," << test.mY0 << " " << test.mX1 << "," << test.mY1;
	}
}

//----------------------------------------------------------------//
// World segments arrive in sampler coordinates; past 256 nothing more is kept.
TEST_F ( KGESurfaceSampler2DTest, HoldsTwoHundredFiftySixSurfaces ) {

	for ( u32 i = 0; i < 300; ++i ) {
		mSampler.AddSurfaceFromWorld ( 1.0f, 1.0f, 9.0f, 1.0f );
	}
	EXPECT_EQ ( mSampler.GetCount (), KGESurfaceSampler2D::MAX_SURFACES );
	const KGESurfaceSampler2D::Entry& entry = mSampler.GetSurface ( 255 );
	EXPECT_FLOAT_EQ ( entry.mSurface.mXMin, 101.0f );
	EXPECT_FLOAT_EQ ( entry.mSurface.mXMax, 109.0f );
	EXPECT_EQ ( entry.mSource, nullptr );
}

//----------------------------------------------------------------//
// A source turned by 90 degrees sees the rectangle turned back, and its
// model segments arrive turned in sampler coordinates, tagged with it.
TEST_F ( KGESurfaceSampler2DTest, SourceSegmentsComeFromItsModelSpace ) {

	KGEGlobals::GetOrCreate < KGENodeMgr >();
	RegisterClass < KGETransform >();
	RegisterClass < KGEGfxQuad2D >();
	RegisterClass < KGEProp >();
	Script ( "prop = KGEProp.new () prop:setRot ( 0, 0, 90 ) prop:forceUpdate ()" );
	lua_getglobal ( mState, "prop" );
	KGEProp* prop = mState.GetObjectArg < KGEProp >( -1, false );
	mState.SetStackTop ( 0 );
	ASSERT_TRUE ( prop );

	// no deck: the sampler is left as it was
	prop->GatherSurfaces ( mSampler );
	EXPECT_FLOAT_EQ ( mSampler.GetLocalRect ().mXMax, 10.0f );

	mSampler.SetSourcePrim ( prop );
	const USRect& local = mSampler.GetLocalRect ();
	EXPECT_NEAR ( local.mXMin, 0.0f, 1e-4f );
	EXPECT_NEAR ( local.mXMax, 10.0f, 1e-4f );
	EXPECT_NEAR ( local.mYMin, -10.0f, 1e-4f );
	EXPECT_NEAR ( local.mYMax, 0.0f, 1e-4f );

	// model (1, -2) to (5, -2) is world (2, 1) to (2, 5)
	mSampler.AddSurfaceFromLocal ( 1.0f, -2.0f, 5.0f, -2.0f );
	mSampler.AddSurfaceFromLocal ( 1.0f, 2.0f, 5.0f, 2.0f );     // outside, above the local rect
	ASSERT_EQ ( mSampler.GetCount (), 1u );
	const KGESurfaceSampler2D::Entry& entry = mSampler.GetSurface ( 0 );
	EXPECT_NEAR ( entry.mSurface.mXMin, 102.0f, 1e-4f );
	EXPECT_NEAR ( entry.mSurface.mXMax, 102.0f, 1e-4f );
	EXPECT_EQ ( entry.mSource, static_cast < KGETransformBase* >( prop ));

	// without a source the world frame is back
	mSampler.SetSourcePrim ( nullptr );
	EXPECT_FLOAT_EQ ( mSampler.GetLocalRect ().mYMin, 0.0f );

	// a prop with a deck makes itself the source
	Script ( "prop:setDeck ( KGEGfxQuad2D.new ())" );
	prop->GatherSurfaces ( mSampler );
	EXPECT_NEAR ( mSampler.GetLocalRect ().mYMin, -10.0f, 1e-4f );
}

} // namespace
