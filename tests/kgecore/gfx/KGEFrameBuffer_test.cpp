/*
 * Tests how frame buffers are created, bound, cleared and deleted, by reading the GL calls the
 * device makes while it switches render targets. Make sets a frame buffer's size and formats; its
 * GL objects come later, from AffirmGPU or from the first SetFrameBuffer. A bind that is refused
 * returns false and leaves the window as the target. Deletes are queued, so tests that look for
 * them first call RunQueuedGLDeletes. Many tests clear the recorder just before the step they
 * examine, which keeps set-up calls out of the result.
 */
#include "kgecore/gfx/KGEFrameBuffer.h"
#include "support/GfxDeviceFixture.h"

#include <algorithm>

namespace {

//================================================================//
// KGEFrameBufferTest
//================================================================//
// Frame buffers and the device's render target over the GL recorder.
class KGEFrameBufferTest : public GfxDeviceFixture {
protected:

	// Holds one reference to each frame buffer from Make, so tests can use the raw pointers until
	// TearDown.
	std::vector < KGEFrameBuffer* > mFrameBuffers;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
	}

	void TearDown () override {
		// These references go before the base teardown, so frame buffers that still hold GL names
		// are let go while the fixture is up.
		for ( KGEFrameBuffer* frameBuffer : mFrameBuffers ) frameBuffer->Release ();
		GfxDeviceFixture::TearDown ();
	}

	KGEFrameBuffer* Make ( u32 width, u32 height, u32 depth = 0, u32 stencil = 0 ) {
		KGEFrameBuffer* frameBuffer = new KGEFrameBuffer ();
		frameBuffer->Retain ();
		mFrameBuffers.push_back ( frameBuffer );
		frameBuffer->Init ( width, height, GL_RGBA8, depth, stencil );
		return frameBuffer;
	}

	// Compares the whole recorded text, arguments included, and finds it anywhere since the last
	// Clear. Tests that care about order look at the front or back of the list instead.
	bool Called ( const std::string& call ) const {
		const GLRecorder::Calls& all = mGL->All ();
		return std::find ( all.begin (), all.end (), call ) != all.end ();
	}
};

//----------------------------------------------------------------//
// Frequency n binds on render counts divisible by n; 0 and 1 on every one.
TEST_F ( KGEFrameBufferTest, RenderFrequencyPacesTheBinds ) {

	KGEFrameBuffer* frameBuffer = this->Make ( 8, 8 );
	struct Case { u32 frequency; const char* binds; };
	// Over render counts 0 to 6, frequency 3 binds at 0, 3 and 6, which gives "1001001".
	const Case cases [] = {{ 3, "1001001" }, { 1, "1111111" }, { 0, "1111111" }, { 2, "1010101" }};
	for ( const Case& c : cases ) {
		frameBuffer->SetRenderFrequency ( c.frequency );
		std::string binds;
		for ( u32 frame = 0; frame < 7; ++frame ) {
			mDevice->SetRenderCounter ( frame );
			// Goes back to the window first, so a buffer bound in the previous round cannot pass
			// for one bound in this round.
			mDevice->ClearTargets ();
			binds += mDevice->SetFrameBuffer ( frameBuffer ) ? '1' : '0';
			EXPECT_EQ ( mDevice->GetFrameBuffer (), binds.back () == '1' ? frameBuffer : nullptr );
		}
		EXPECT_EQ ( binds, c.binds ) << "frequency " << c.frequency;
	}
}

//----------------------------------------------------------------//
// The attachments each kind of frame buffer is made with.
TEST_F ( KGEFrameBufferTest, FrameBuffersAreMadeWithTheirAttachments ) {

	struct Case { const char* name; u32 depth; u32 stencil; std::vector < std::string > storage; u32 attachments; };
	// The numbers are GL enums in decimal: 36161 is GL_RENDERBUFFER, 32856 GL_RGBA8, 33189
	// GL_DEPTH_COMPONENT16 and 35056 GL_DEPTH24_STENCIL8. Asking for depth and stencil together
	// therefore replaces the 16-bit depth storage with one packed buffer.
	const Case cases [] = {
		{ "colour", 0, 0, { "RenderbufferStorage(36161,32856,16,8)" }, 2 },
		{ "colour and depth", GL_DEPTH_COMPONENT16, 0, { "RenderbufferStorage(36161,32856,16,8)", "RenderbufferStorage(36161,33189,16,8)" }, 3 },
		{ "depth and stencil share one packed buffer", GL_DEPTH_COMPONENT16, GL_STENCIL_INDEX8, { "RenderbufferStorage(36161,32856,16,8)", "RenderbufferStorage(36161,35056,16,8)" }, 4 },
	};
	for ( const Case& c : cases ) {
		mGL->Clear ();
		KGEFrameBuffer* frameBuffer = this->Make ( 16, 8, c.depth, c.stencil );
		ASSERT_TRUE ( frameBuffer->AffirmGPU ()) << c.name;
		std::vector < std::string > storage;
		for ( const std::string& call : mGL->All ()) {
			// 20 is the length of the prefix, bracket included.
			if ( call.compare ( 0, 20, "RenderbufferStorage(" ) == 0 ) storage.push_back ( call );
		}
		EXPECT_EQ ( storage, c.storage ) << c.name;
		// Renderbuffer and texture attachments are counted together. Colour alone makes 2, a depth
		// buffer adds one, and a packed buffer adds two because it is attached once for depth and
		// once for stencil, making 4.
		EXPECT_EQ ( mGL->Count ( "FramebufferRenderbuffer" ) + mGL->Count ( "FramebufferTexture2D" ), c.attachments ) << c.name;
		if ( c.stencil ) {
			// The same name must appear at the depth attachment (36096) and the stencil attachment
			// (36128). It is reported as the depth buffer alone, so the stencil name stays 0.
			u32 packed = frameBuffer->GetGLDepthBufferID ();
			EXPECT_TRUE ( Called ( "FramebufferRenderbuffer(36160,36096,36161," + std::to_string ( packed ) + ")" ));
			EXPECT_TRUE ( Called ( "FramebufferRenderbuffer(36160,36128,36161," + std::to_string ( packed ) + ")" ));
			EXPECT_EQ ( frameBuffer->GetGLStencilBufferID (), 0u );
		}
		EXPECT_EQ ( mGL->All ().back (), "BindFramebuffer(36160,0)" ) << c.name << ": creation leaves the window bound";
	}
}

//----------------------------------------------------------------//
// An incomplete frame buffer is logged, deleted and never the target;
// drawing stays in the window.
TEST_F ( KGEFrameBufferTest, AnIncompleteFrameBufferIsLoggedAndNeverBound ) {

	// Set before the bind, because SetFrameBuffer is what creates the GL objects and checks their
	// status.
	mGL->mFramebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED;
	KGEFrameBuffer* frameBuffer = this->Make ( 8, 8 );
	testing::internal::CaptureStdout ();
	EXPECT_FALSE ( mDevice->SetFrameBuffer ( frameBuffer ));
	std::string log = testing::internal::GetCapturedStdout ();
	EXPECT_NE ( log.find ( "incomplete or unsupported" ), std::string::npos ) << log;
	EXPECT_EQ ( mDevice->GetFrameBuffer (), nullptr );
	EXPECT_EQ ( frameBuffer->GetGLFrameBufferID (), 0u );
	EXPECT_EQ ( mGL->All ().back (), "BindFramebuffer(36160,0)" );
	// The frame buffer has already given up its name, but the GL deletes wait in the queue until
	// this call.
	mDevice->RunQueuedGLDeletes ();
	EXPECT_EQ ( mGL->Count ( "DeleteFramebuffers" ), 1u );
	EXPECT_EQ ( mGL->Count ( "DeleteRenderbuffers" ), 1u );
}

//----------------------------------------------------------------//
TEST_F ( KGEFrameBufferTest, EmptyOrUnsupportedFrameBuffersNeverBind ) {

	// With a width of 0 the bind fails before any GL name is generated.
	EXPECT_FALSE ( mDevice->SetFrameBuffer ( this->Make ( 0, 8 )));
	EXPECT_EQ ( mGL->Count ( "GenFramebuffers" ), 0u );

	mGL->mVersion = "2.1 Mesa";
	mGL->mHasFramebufferExtension = false;
	// The changed version and extension take effect once the caps are read again, and this must
	// precede Make, since the missing support is reported while the frame buffer is initialised.
	mDevice->ReadContextCaps ();
	testing::internal::CaptureStdout ();
	KGEFrameBuffer* frameBuffer = this->Make ( 8, 8 );
	std::string log = testing::internal::GetCapturedStdout ();
	// The message may arrive on stdout or in the report lines, so both are searched.
	for ( const std::string& line : LuaReports::Lines ()) log += line;
	EXPECT_NE ( log.find ( "TEXTURE: OpenGL framebuffer object is unsupported on this device" ), std::string::npos ) << log;
	mGL->Clear ();
	EXPECT_FALSE ( mDevice->SetFrameBuffer ( frameBuffer ));
	EXPECT_EQ ( mGL->Count ( "BindFramebuffer" ), 0u ) << "no frame-buffer call without frame buffers";
}

//----------------------------------------------------------------//
// A frame that ended in a frame buffer is followed by one that clears and
// draws the window.
TEST_F ( KGEFrameBufferTest, EachFrameStartsInTheWindow ) {

	KGEFrameBuffer* frameBuffer = this->Make ( 8, 8 );
	ASSERT_TRUE ( mDevice->SetFrameBuffer ( frameBuffer ));
	mGL->Clear ();
	mDevice->ClearTargets ();
	EXPECT_EQ ( mGL->Issued ().front (), "BindFramebuffer(36160,0)" );
	EXPECT_EQ ( mDevice->GetFrameBuffer (), nullptr );

	// Bound again so that the grab has a frame buffer to leave; the switch to the window must be
	// the first call issued, ahead of the read.
	ASSERT_TRUE ( mDevice->SetFrameBuffer ( frameBuffer ));
	std::vector < u8 > pixels;
	mGL->Clear ();
	mDevice->CaptureFrameBuffer ( pixels );
	EXPECT_EQ ( mGL->Issued ().front (), "BindFramebuffer(36160,0)" ) << "the grab reads the window";
}

//----------------------------------------------------------------//
// Viewports and scissors flip with the height of the bound target.
TEST_F ( KGEFrameBufferTest, ViewportsFlipWithTheBoundTargetsHeight ) {

	USRect rect;
	rect.Init ( 0.0f, 0.0f, 4.0f, 4.0f );
	KGEFrameBuffer* frameBuffer = this->Make ( 16, 8 );
	ASSERT_TRUE ( mDevice->SetFrameBuffer ( frameBuffer ));
	mGL->Clear ();
	mDevice->SetViewport ( rect );
	// GL counts y from the bottom, so a rectangle 4 high at the top of the 8 high buffer starts at
	// 8 - 4 = 4. In the 64 high window below, the same rectangle starts at 64 - 4 = 60.
	EXPECT_TRUE ( Called ( "Viewport(0,4,4,4)" ));
	u32 width, height;
	mDevice->GetBufferSize ( width, height );
	EXPECT_EQ ( width, 16u );
	EXPECT_EQ ( height, 8u );

	mDevice->SetFrameBuffer ( nullptr );
	mGL->Clear ();
	mDevice->SetViewport ( rect );
	EXPECT_TRUE ( Called ( "Viewport(0,60,4,4)" ));
}

//----------------------------------------------------------------//
TEST_F ( KGEFrameBufferTest, ClearingFollowsTheClearSettings ) {

	KGEFrameBuffer* frameBuffer = this->Make ( 8, 8 );
	frameBuffer->SetClearColor ( 0xff0000ff, true );
	frameBuffer->SetClearDepth ( true );
	// Passing false must cancel the red set above while the depth setting stays. The clear is
	// issued during the bind, with 256, GL_DEPTH_BUFFER_BIT, as its whole mask.
	frameBuffer->SetClearColor ( 0, false );
	mGL->Clear ();
	ASSERT_TRUE ( mDevice->SetFrameBuffer ( frameBuffer ));
	EXPECT_TRUE ( Called ( "Clear(256)" )) << "only depth after the colour was switched off";
	EXPECT_EQ ( mGL->Count ( "ClearColor" ), 0u );
}

//----------------------------------------------------------------//
// A master's depth buffer is attached in place of an own one; depth
// buffer names are taken only from frame buffers of ours.
TEST_F ( KGEFrameBufferTest, DepthBuffersComeFromFrameBuffersOfOurs ) {

	KGEFrameBuffer* master = this->Make ( 8, 8, GL_DEPTH_COMPONENT16 );
	// The depth buffer has no name until the GPU side is made, so the master is affirmed before
	// its name is read and shared.
	ASSERT_TRUE ( master->AffirmGPU ());
	u32 depth = master->GetGLDepthBufferID ();
	ASSERT_NE ( depth, 0u );

	// Made without a depth format, so the depth buffer it attaches has to be the master's.
	KGEFrameBuffer* follower = this->Make ( 8, 8 );
	follower->SetMasterDepthFrameBuffer ( master );
	testing::internal::CaptureStdout ();
	ASSERT_TRUE ( follower->AffirmGPU ());
	std::string log = testing::internal::GetCapturedStdout ();
	EXPECT_NE ( log.find ( "binding master depth buffer id: " + std::to_string ( depth )), std::string::npos ) << log;
	EXPECT_TRUE ( Called ( "FramebufferRenderbuffer(36160,36096,36161," + std::to_string ( depth ) + ")" ));

	KGEFrameBuffer* other = this->Make ( 8, 8 );
	testing::internal::CaptureStdout ();
	// One number that no frame buffer here handed out, and one real GL name of the wrong kind:
	// both are refused and leave the depth name at 0.
	EXPECT_FALSE ( other->SetDepthBuffer ( 12345 ));
	EXPECT_FALSE ( other->SetDepthBuffer ( master->GetGLFrameBufferID ()));
	testing::internal::GetCapturedStdout ();
	EXPECT_EQ ( other->GetGLDepthBufferID (), 0u );
	EXPECT_TRUE ( other->SetDepthBuffer ( depth ));
	EXPECT_EQ ( other->GetGLDepthBufferID (), depth );

	other->Clear ();
	mGL->Clear ();
	// Runs the queue so that a delete caused by Clear would show up; without this the check below
	// would pass while one was still waiting.
	mDevice->RunQueuedGLDeletes ();
	EXPECT_FALSE ( Called ( "DeleteRenderbuffers(1,[" + std::to_string ( depth ) + "])" )) << "a handed-over depth buffer stays its maker's";
}

} // namespace
