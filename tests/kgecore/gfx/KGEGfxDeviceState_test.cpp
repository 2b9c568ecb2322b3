/*
 * Checks the device's draw-state setters through the GL calls they cause and the values the
 * getters return. A change of state that affects drawing has to flush the vertices already
 * batched, or they would be drawn with the new state. PendPoint leaves one point waiting, so a
 * DrawArrays call afterwards proves a flush. Some states reach GL at once and others wait for a
 * draw, and ImmediateCalls filters the record down to the first kind. The window height of 150
 * enters the expected viewport and scissor numbers.
 */
#include "TestResource.h"
#include "support/GfxDeviceFixture.h"

#include <cstring>

namespace {

typedef GLRecorder::Calls Calls;

// Draw-state setters over a 200 x 150 window: what reaches GL, and when the
// batch is flushed first.
class KGEGfxDeviceStateTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 200, 150 );
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	}

	// One point waiting in the batch, so a flush shows as a draw.
	void PendPoint () {
		mDevice->BeginPrim ( GL_POINTS );
		mDevice->WriteVertex ( 0.0f, 0.0f, 0.0f );
		mDevice->WriteFinalColor4b ();
		mDevice->EndPrim ();
		// Dropping the calls made so far means a later DrawArrays can come only from the setter
		// under test.
		mGL->Clear ();
	}

	// The calls of the states that are issued at once, not with a draw.
	Calls ImmediateCalls () const {
		// The open bracket is part of each prefix, so a longer call name that begins with the same
		// letters does not match.
		static const char* const IMMEDIATE [] = { "CullFace(", "DepthFunc(", "DepthMask(", "LineWidth(", "Scissor(", "Viewport(" };
		Calls immediate;
		for ( const std::string& call : mGL->Issued ()) {
			for ( const char* name : IMMEDIATE ) {
				if ( call.compare ( 0, strlen ( name ), name ) == 0 ) immediate.push_back ( call );
			}
		}
		return immediate;
	}

	static USRect Rect ( float xMin, float xMax, float yMin, float yMax ) {
		USRect rect;
		rect.mXMin = xMin;
		rect.mXMax = xMax;
		rect.mYMin = yMin;
		rect.mYMax = yMax;
		return rect;
	}
};

//----------------------------------------------------------------//
// Each row: a setter run twice; whether its first run flushed the pending
// point, and the immediate states the two runs issued.
TEST_F ( KGEGfxDeviceStateTest, SettersFlushAndIssueOnlyOnRealChanges ) {

	struct Case {
		const char*     mName;
		void            ( *mSet )( KGEGfxDevice& );
		bool            mFlushes;
		Calls           mIssued;
	};
	// GL counts y from the bottom, so the viewport's y is 150 - 50 = 100. The scissor's first
	// rectangle has its edges reversed; put in order it spans x 0 to 10 and y 5 to 20, giving y
	// 150 - 20 = 130 and height 15. Its second rectangle is the same one in order, so no second
	// call is issued. A blend pair flushes but waits for the next draw to reach GL.
	const Case cases [] = {
		{ "the opaque pair while blending is off",
			[]( KGEGfxDevice& d ) { d.SetBlendFactors ( GL_ONE, GL_ZERO ); }, false, {}},
		{ "a blend pair",
			[]( KGEGfxDevice& d ) { d.SetBlendFactors ( GL_SRC_ALPHA, GL_ONE ); }, true, {}},
		{ "a cull face",
			[]( KGEGfxDevice& d ) { d.SetCullMode ( GL_BACK ); }, true, { "CullFace(1029)" }},
		{ "a depth test",
			[]( KGEGfxDevice& d ) { d.SetDepthTest ( GL_LEQUAL ); }, true, { "DepthFunc(515)" }},
		{ "depth writes off",
			[]( KGEGfxDevice& d ) { d.SetDepthWrite ( false ); }, true, { "DepthMask(0)" }},
		{ "a pen width",
			[]( KGEGfxDevice& d ) { d.SetPenWidth ( 2.0f ); }, true, { "LineWidth(2)" }},
		{ "a viewport on a 200 x 150 window",
			[]( KGEGfxDevice& d ) { d.SetViewport ( Rect ( 0, 100, 0, 50 )); }, false, { "Viewport(0,100,100,50)" }},
		{ "a scissor given with its corners swapped",
			[]( KGEGfxDevice& d ) { d.SetScissorRect ( Rect ( 10, 0, 20, 5 )); d.SetScissorRect ( Rect ( 0, 10, 5, 20 )); }, true, { "Scissor(0,130,10,15)" }},
		{ "a pen colour",
			[]( KGEGfxDevice& d ) { d.SetPenColorRGBA ( 1.0f, 0.0f, 0.0f, 1.0f ); }, false, {}},
	};

	for ( const Case& c : cases ) {
		this->PendPoint ();
		c.mSet ( *mDevice );
		EXPECT_EQ ( mGL->Count ( "DrawArrays" ), c.mFlushes ? 1u : 0u ) << c.mName;
		// The second run sets what is already current, so it must add nothing to the list.
		c.mSet ( *mDevice );
		EXPECT_EQ ( this->ImmediateCalls (), c.mIssued ) << c.mName;
		// Puts the states back and empties the batch, so one row cannot influence the next. The
		// format is chosen again because PendPoint writes its vertex in it.
		mDevice->ResetState ();
		mDevice->Flush ();
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceStateTest, TheFinalColourIsAmbientTimesTintTimesPen ) {

	mDevice->SetLayerTintColorRGBA ( 0.5f, 1.0f, 1.0f, 1.0f );
	mDevice->SetPenColorRGBA ( 1.0f, 0.5f, 1.0f, 1.0f );
	const USColorVec& color = mDevice->GetFinalColor ();
	EXPECT_EQ ( color.mR, 0.5f );
	EXPECT_EQ ( color.mG, 0.5f );
	EXPECT_EQ ( color.mB, 1.0f );
	EXPECT_EQ ( mDevice->GetFinalColor32 (), 0xffff7f7fu );

	this->RegisterClass < KGEGfxDevice >();
	mDevice->SetTintApplies ( true );
	Script ( "KGEGfxDevice.setTintColor ( 0.5, 1, 1, 1 )" );
	// The script tint leaves the final colour as it was until the pen is next set. Red then
	// becomes layer tint 0.5 times tint 0.5 times pen 1, which is 0.25.
	EXPECT_EQ ( mDevice->GetFinalColor ().mR, 0.5f );
	mDevice->SetPenColorPacked ( 0xffffffff );
	EXPECT_EQ ( mDevice->GetFinalColor ().mR, 0.25f );
}

//----------------------------------------------------------------//
// Mended: the device tracks every unit the context reports (32 here).
// Bad input: a unit beyond them is refused.
TEST_F ( KGEGfxDeviceStateTest, TexturesBindOnEveryUnitTheContextReports ) {

	TestResource texture;
	EXPECT_EQ ( mDevice->GetTextureUnitCount (), 32u );
	EXPECT_TRUE ( mDevice->SetTexture ( &texture, 20 ));
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 20 ), &texture );
	Calls issued = mGL->Issued ();
	ASSERT_GE ( issued.size (), 2u );
	// Unit 20 is GL_TEXTURE0 + 20 = 33984 + 20 = 34004, and 3553 is GL_TEXTURE_2D. Comparing just
	// the last two calls leaves room for calls made before the bind.
	EXPECT_EQ ( Calls ( issued.end () - 2, issued.end ()), Calls ({ "ActiveTexture(34004)", "BindTexture(3553," + std::to_string ( texture.mName ) + ")" }));

	mGL->Clear ();
	// Setting the texture a unit already holds succeeds without a GL call. Units run from 0 to 31,
	// so 32 is one too many.
	EXPECT_TRUE ( mDevice->SetTexture ( &texture, 20 ));
	EXPECT_FALSE ( mDevice->SetTexture ( &texture, 32 ));
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 32 ), nullptr );
	EXPECT_TRUE ( mGL->Issued ().empty ());
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );

	EXPECT_TRUE ( mDevice->SetTexture ( nullptr ));
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 20 ), nullptr );
}

//----------------------------------------------------------------//
// A vertex format or a texture destroyed while the device holds it is
// forgotten: what the batch holds in the format is drawn first, and the
// next flush reads nothing of it.
TEST_F ( KGEGfxDeviceStateTest, DestroyedFormatsAndTexturesAreForgotten ) {

	// The two attributes match what PendPoint writes: four position floats, then four colour
	// bytes. The Retain lets the later Release drop the last reference and destroy the format.
	KGEVertexFormat* format = new KGEVertexFormat ();
	format->DeclareAttribute ( 0, GL_FLOAT, 4, KGEVertexFormat::ARRAY_VERTEX, false );
	format->DeclareAttribute ( 1, GL_UNSIGNED_BYTE, 4, KGEVertexFormat::ARRAY_COLOR, true );
	format->Retain ();
	mDevice->SetVertexFormatOnBatch ( format );
	this->PendPoint ();
	format->Release ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u );
	EXPECT_EQ ( mDevice->GetVertexFormat (), nullptr );
	mDevice->Flush ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u );

	TestResource* texture = new TestResource ();
	texture->Retain ();
	EXPECT_TRUE ( mDevice->SetTexture ( texture, 3 ));
	texture->Release ();
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 3 ), nullptr );
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceStateTest, TheDefaultViewMapsWindowPixelsToClipSpace ) {

	mDevice->SetDefaultView ();
	USMetaVec3D < float > corner;
	corner.Init ( 200.0f, 150.0f, 0.0f );
	mDevice->GetVertexTransform ( KGEGfxDevice::VTX_PROJ ).Project ( corner );
	EXPECT_EQ ( corner.mX, 1.0f );
	EXPECT_EQ ( corner.mY, -1.0f );

	USMetaVec3D < float > pixel;
	// Normalised (1,1) is the top right corner, window pixel (200,0). Project works in place, so
	// the second call checks the round trip.
	pixel.Init ( 1.0f, 1.0f, 0.0f );
	mDevice->GetNormToWindowMatrix ().Project ( pixel );
	EXPECT_EQ ( pixel.mX, 200.0f );
	EXPECT_EQ ( pixel.mY, 0.0f );
	mDevice->GetWindowToNormMatrix ().Project ( pixel );
	EXPECT_EQ ( pixel.mX, 1.0f );
	EXPECT_EQ ( pixel.mY, 1.0f );
}

} // namespace
