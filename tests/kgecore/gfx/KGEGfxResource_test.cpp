/*
 * Follows a graphics resource through its states: created by a bind, released when idle, cleared,
 * or created again in a new context. TestResource records its steps as text and can be told to
 * fail, while the recorder shows which GL deletes really happen. The device keeps a list of its
 * resources, a frame counter that gives their age, and a queue of GL names to delete. Releasing
 * puts a name in that queue, and RunQueuedGLDeletes later makes the calls, so tests must run it
 * before they look for deletes.
 */
#include "TestResource.h"
#include "support/GfxDeviceFixture.h"

#include <memory>

namespace {

typedef GLRecorder::Calls Calls;

class KGEGfxResourceTest : public GfxDeviceFixture {
protected:

	std::unique_ptr < TestResource > mResource;

	// Made once the device exists, so it joins the device's list.
	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		mResource.reset ( new TestResource ());
	}

	void TearDown () override {
		// Undoes SetUp in reverse, so the resource leaves before the fixture is torn down.
		mResource.reset ();
		GfxDeviceFixture::TearDown ();
	}

	// A resource created and bound in the given frame.
	void BindInFrame ( u32 frame ) {
		// The counter comes first because a bind marks the resource with the current frame, from
		// which its age is counted. The ASSERT ends just this helper; the calling test goes on.
		mDevice->SetRenderCounter ( frame );
		ASSERT_TRUE ( mResource->Bind ());
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGfxResourceTest, IsCreatedAtItsFirstBindOnceAContextExists ) {

	EXPECT_FALSE ( mResource->Bind ());
	EXPECT_EQ ( mResource->GetState (), KGEGfxResource::STATE_PRECREATE );
	ASSERT_EQ ( LuaReports::Lines ().size (), 1u );
	EXPECT_EQ ( LuaReports::Lines ()[ 0 ], "Unable to bind graphics resource - missing graphics device" );

	this->OpenContext ( 64, 64 );
	EXPECT_TRUE ( mResource->Bind ());
	EXPECT_TRUE ( mResource->Bind ());
	EXPECT_EQ ( mResource->GetState (), KGEGfxResource::STATE_READY );
	// Three binds were asked for, but the one refused without a context left no "bind" step, and
	// creation ran a single time.
	EXPECT_EQ ( mResource->mSteps, "load create bind bind" );
}

//----------------------------------------------------------------//
// Each row: what the resource answers, then the states after a bind and after a load.
TEST_F ( KGEGfxResourceTest, FailedCreationsAndLoadsKeepItFromBinding ) {

	struct Case {
		bool    mCreates;
		bool    mLoads;
		u32     mAfterBind;
		u32     mAfterLoad;
		bool    mBindsAfterLoad;
	};
	// Loading a ready resource sends it back to STATE_PRECREATE, so the next bind creates it anew.
	// A failed load or a failed creation blocks later binds, and a successful load does not lift
	// STATE_CREATE_FAILED. Clear brings the resource to STATE_CLEARED from the end of each row.
	const Case cases [] = {
		{ true, true, KGEGfxResource::STATE_READY, KGEGfxResource::STATE_PRECREATE, true },
		{ true, false, KGEGfxResource::STATE_READY, KGEGfxResource::STATE_LOAD_FAILED, false },
		{ false, true, KGEGfxResource::STATE_CREATE_FAILED, KGEGfxResource::STATE_CREATE_FAILED, false },
	};

	this->OpenContext ( 64, 64 );
	for ( const Case& c : cases ) {
		TestResource resource;
		resource.mCreates = c.mCreates;
		resource.mLoads = c.mLoads;
		EXPECT_EQ ( resource.Bind (), c.mCreates );
		EXPECT_EQ ( resource.GetState (), c.mAfterBind );
		resource.Load ();
		EXPECT_EQ ( resource.GetState (), c.mAfterLoad );
		EXPECT_EQ ( resource.Bind (), c.mBindsAfterLoad );
		resource.Clear ();
		EXPECT_EQ ( resource.GetState (), KGEGfxResource::STATE_CLEARED );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxResourceTest, SoftReleaseTakesReadyResourcesIdleForTheAge ) {

	this->OpenContext ( 64, 64 );
	this->BindInFrame ( 100 );

	// Frame 109 gives age 9, short of 10; frame 110 gives exactly 10, which is enough. The release
	// does not restart the age, and the last call is refused because the resource is no longer
	// ready.
	mDevice->SetRenderCounter ( 109 );
	EXPECT_FALSE ( mResource->SoftRelease ( 10 ));
	mDevice->SetRenderCounter ( 110 );
	EXPECT_EQ ( mResource->GetAge (), 10u );
	EXPECT_TRUE ( mResource->SoftRelease ( 10 ));
	EXPECT_EQ ( mResource->GetState (), KGEGfxResource::STATE_PRECREATE );
	EXPECT_EQ ( mResource->GetAge (), 10u );
	EXPECT_FALSE ( mResource->SoftRelease ( 0 ));

	this->BindInFrame ( 110 );
	// An age limit of 0 accepts a resource bound in this very frame, so mCanRebuild alone decides
	// here.
	mResource->mCanRebuild = false;
	EXPECT_FALSE ( mResource->SoftRelease ( 0 ));
	mResource->mCanRebuild = true;
	EXPECT_TRUE ( mResource->SoftRelease ( 0 ));
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxResourceTest, ScriptsAskTheAgeAndSoftRelease ) {

	this->RegisterClass < TestResource >();
	this->OpenContext ( 64, 64 );
	Script ( "resource = TestResource.new ()" );
	lua_getglobal ( mState, "resource" );
	TestResource* resource = mState.GetObjectArg < TestResource >( -1, false );
	ASSERT_NE ( resource, nullptr );
	mDevice->SetRenderCounter ( 7 );
	EXPECT_TRUE ( resource->Bind ());
	mDevice->SetRenderCounter ( 12 );

	// Bound in frame 7 and asked in frame 12, the age is 5. A call on something that is not a
	// resource returns no values at all, which select counts as 0.
	EXPECT_EQ ( Text ( "resource:getAge ()" ), "5" );
	EXPECT_EQ ( Text ( "resource:softRelease ( 6 )" ), "false" );
	EXPECT_EQ ( Text ( "resource:softRelease ()" ), "true" );
	EXPECT_EQ ( Text ( "select ( '#', resource.getAge ( 1 ))" ), "0" );
}

//----------------------------------------------------------------//
// A new context: old GL names are forgotten, never deleted, and every
// resource is created again by its next bind.
TEST_F ( KGEGfxResourceTest, AContextRebuildForgetsHandlesWithoutDeletingThem ) {

	this->OpenContext ( 64, 64 );
	this->BindInFrame ( 1 );
	mResource->Load ();
	EXPECT_TRUE ( mResource->Bind ());
	mResource->mSteps.clear ();

	this->OpenContext ( 64, 64 );
	// Running the queue gives a wrongly queued delete the chance to show up in the count.
	mDevice->RunQueuedGLDeletes ();
	EXPECT_EQ ( mResource->mSteps, "forget load" );
	EXPECT_EQ ( mGL->Count ( "DeleteTextures" ), 0u );
	EXPECT_EQ ( mResource->GetState (), KGEGfxResource::STATE_PRECREATE );
	EXPECT_TRUE ( mResource->Bind ());
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxResourceTest, ReleasingTheContextDeletesAtTheEndOfTheFrame ) {

	this->OpenContext ( 64, 64 );
	this->BindInFrame ( 1 );
	u32 name = mResource->mName;
	// Never bound, so it has no GL name: it is cleared like the other but adds no delete.
	TestResource unbound;
	mGL->Clear ();

	mDevice->ReleaseAllGPUResources ();
	EXPECT_EQ ( mResource->GetState (), KGEGfxResource::STATE_CLEARED );
	EXPECT_EQ ( unbound.GetState (), KGEGfxResource::STATE_CLEARED );
	EXPECT_EQ ( mGL->Count ( "DeleteTextures" ), 0u );

	mDevice->RunQueuedGLDeletes ();
	EXPECT_EQ ( mGL->Issued (), Calls ({ "DeleteTextures(1,[" + std::to_string ( name ) + "])" }));
	EXPECT_FALSE ( mResource->Bind ());
}

//----------------------------------------------------------------//
// Each queued kind goes to its own delete, in queue order.
TEST_F ( KGEGfxResourceTest, QueuedDeletesRunByKindInOrder ) {

	this->OpenContext ( 64, 64 );
	for ( u32 kind = KGEGfxDevice::DELETE_BUFFER; kind <= KGEGfxDevice::DELETE_RENDERBUFFER; ++kind ) {
		mDevice->QueueGLDelete ( kind, 10 + kind );
	}
	mDevice->RunQueuedGLDeletes ();
	// The second run must issue nothing, which shows that the first one emptied the queue.
	mDevice->RunQueuedGLDeletes ();

	EXPECT_EQ ( mGL->Issued (), Calls ({
		"DeleteBuffers(1,[10])", "DeleteFramebuffers(1,[11])", "DeleteProgram(12)",
		"DeleteShader(13)", "DeleteTextures(1,[14])", "DeleteRenderbuffers(1,[15])",
	}));
}

//----------------------------------------------------------------//
// The cache forgets a deleted name, so GL reusing it for a new texture binds.
TEST_F ( KGEGfxResourceTest, AQueuedDeleteClearsTheNameFromTheTextureCache ) {

	this->OpenContext ( 64, 64 );
	// Name 5 is bound on unit 2, which stays active. If the cache still held it after the delete,
	// the later bind would be skipped as a repeat.
	KGERenderState::ActiveTexture ( GL_TEXTURE2 );
	KGERenderState::BindTexture ( GL_TEXTURE_2D, 5 );
	mDevice->QueueGLDelete ( KGEGfxDevice::DELETE_TEXTURE, 5 );
	mDevice->RunQueuedGLDeletes ();
	mGL->Clear ();

	KGERenderState::BindTexture ( GL_TEXTURE_2D, 5 );
	EXPECT_EQ ( mGL->Issued (), Calls ({ "BindTexture(3553,5)" }));
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxResourceTest, AResourceOutlivingTheDeviceOnlyUnlinksItself ) {

	this->OpenContext ( 64, 64 );
	this->BindInFrame ( 1 );
	EXPECT_EQ ( mDevice->CountResources (), 1u );

	// Deleting the globals takes the device with them. A fresh set replaces them at once, so
	// mContext does not keep pointing at deleted globals.
	KGEGlobalsRegistry::Delete ( mContext );
	mContext = KGEGlobalsRegistry::Create ();
	mResource->Clear ();
	mResource.reset ();
	EXPECT_EQ ( mGL->Count ( "DeleteTextures" ), 0u );
}

} // namespace
