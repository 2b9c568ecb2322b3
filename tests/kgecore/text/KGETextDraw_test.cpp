/*
 * Draws short texts through KGETextDraw and KGEDraw onto a recording GL and compares the glyph
 * quads that come out. SetUp replaces g_kgeGL.DrawArrays with a hook that passes each call on,
 * then turns the recorder's vertex bytes back into Quads in a static list. Tests clear that list,
 * draw, and compare it in order, so drawing order counts as well as place. Zero limits and zero
 * shadow offsets stand for none. Further cases check the device state after a string, the
 * assertions on misuse and what scripts get back.
 */
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/text/KGETextDraw.h"
#include "support/AssertCapture.h"
#include "support/GfxDeviceFixture.h"
#include "support/TestFont.h"

#include <cstring>

namespace {

// One glyph quad as drawn: its top left, size and packed colour.
struct Quad {
	float   mX;
	float   mY;
	float   mWidth;
	float   mHeight;
	u32     mColor;

	// Compares floats exactly, without a tolerance, so expected places must be values a float
	// holds exactly, such as 4.5.
	bool operator == ( const Quad& other ) const {
		return mX == other.mX && mY == other.mY && mWidth == other.mWidth && mHeight == other.mHeight && mColor == other.mColor;
	}
};

// Lets a failed comparison print its quads. std::hex stays set on a stream, so std::dec must
// follow the colour or later numbers would print in hex.
std::ostream& operator << ( std::ostream& out, const Quad& quad ) {
	return out << "(" << quad.mX << "," << quad.mY << " " << quad.mWidth << "x" << quad.mHeight << " #" << std::hex << quad.mColor << std::dec << ")";
}

// Position (4 floats), UV (2 floats), packed colour.
const size_t kGlyphVertexSize = 28;

//----------------------------------------------------------------//
// Text over the recorder, every drawn glyph quad kept. The world, view and
// projection are identity, so quads are drawn where the pen puts them.
class KGETextDrawTest : public GfxDeviceFixture {
protected:

	KGEFont*            mFont = nullptr;
	TestFontReader*     mReader = nullptr;

	// The hook is a plain function pointer and can't capture the fixture, so what it needs lives
	// in function statics. They outlast a single test, which is why SetUp sets all three again.
	static std::vector < Quad >& Quads () { static std::vector < Quad > quads; return quads; }
	static GLRecorder*& Recorder () { static GLRecorder* recorder = nullptr; return recorder; }
	static decltype ( g_kgeGL.DrawArrays )& Recorded () { static decltype ( g_kgeGL.DrawArrays ) recorded = nullptr; return recorded; }

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 200, 150 );
		KGEGlobals::GetOrCreate < KGEShaderMgr >();
		KGEGlobals::GetOrCreate < KGEDraw >();
		RegisterClass < KGEDraw >();
		RegisterClass < KGEFont >();
		RegisterLogFunctions ();

		Script ( "font = KGEFont.new ()" );
		// The font is made by the script and left in the global "font", so scripted tests and C++
		// tests draw with the same object. The fixture takes no reference of its own through
		// mFont.
		lua_getglobal ( mState, "font" );
		mFont = mState.GetObjectArg < KGEFont >( mState.StackTop (), false );
		mState.SetStackTop ( 0 );
		mReader = TestFontReader::Install ( *mFont, true );
		// Preloaded, as text draws only with a glyph set of some size present.
		mFont->AffirmGlyphs ( 8.0f, 'a' );
		mFont->ProcessGlyphs ();

		Quads ().clear ();
		Recorder () = mGL.get ();
		// The old pointer must be saved before the hook goes in; saved afterwards, it would be the
		// hook itself, calling itself without end.
		Recorded () = g_kgeGL.DrawArrays;
		g_kgeGL.DrawArrays = []( GLenum mode, GLint first, GLsizei count ) {
			// The real call goes first, since mDrawn is read right after it. Reading from byte 0
			// takes mDrawn as the bytes of this one call.
			Recorded ()( mode, first, count );
			const std::vector < unsigned char >& bytes = Recorder ()->mDrawn;
			// A quad is two triangles, 6 vertices of 28 bytes, so 168 bytes a step; a rest shorter
			// than that is left out.
			for ( size_t at = 0; at + 6 * kGlyphVertexSize <= bytes.size (); at += 6 * kGlyphVertexSize ) {
				float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
				// Taking the bounds of all six corners makes the result independent of the order
				// in which the triangles list them.
				for ( size_t v = 0; v < 6; ++v ) {
					float xy [ 2 ];
					memcpy ( xy, &bytes [ at + v * kGlyphVertexSize ], sizeof ( xy ));
					minX = std::min ( minX, xy [ 0 ]);
					minY = std::min ( minY, xy [ 1 ]);
					maxX = std::max ( maxX, xy [ 0 ]);
					maxY = std::max ( maxY, xy [ 1 ]);
				}
				u32 color;
				// The colour follows 16 bytes of position and 8 of UV, hence offset 24. The first
				// vertex speaks for the whole quad.
				memcpy ( &color, &bytes [ at + 24 ], sizeof ( color ));
				Quads ().push_back ({ minX, minY, maxX - minX, maxY - minY, color });
			}
		};
	}

	// Takes the limits before the shadow offsets, while DrawText wants the shadow first; mind the
	// swap when adding a call. The result is a copy, so a later draw doesn't change it.
	static std::vector < Quad > Draw ( const char* text, KGEFont& font, float x, float y, float width = 0.0f, float height = 0.0f, float shadowX = 0.0f, float shadowY = 0.0f ) {
		Quads ().clear ();
		KGETextDraw::DrawText ( text, x, y, 1.0f, font, 8.0f, shadowX, shadowY, width, height );
		return Quads ();
	}
};

//----------------------------------------------------------------//
// Size 8: ascent 6, glyphs 4 x 8 advancing 5, "A" then "V" kerned by -2.
TEST_F ( KGETextDrawTest, GlyphsFollowThePenWithKerning ) {

	// V stands at 10 + 5 - 2 = 13, the space at 18 and "b" at 23. The space yields a quad like any
	// other glyph, so it counts in the expected list.
	std::vector < Quad > quads = Draw ( "AV b", *mFont, 10.0f, 20.0f );
	EXPECT_EQ ( quads, std::vector < Quad >({
		{ 10, 20, 4, 8, 0xffffffff }, { 13, 20, 4, 8, 0xffffffff }, { 18, 20, 4, 8, 0xffffffff }, { 23, 20, 4, 8, 0xffffffff },
	}));
	EXPECT_EQ ( mFont->GetDefaultSize (), 8.0f );
	// Four codes here are new to the font, yet preload and string together open it twice, so the
	// codes aren't each opened for separately.
	EXPECT_EQ ( mReader->mOpenCalls, 2u );
}

//----------------------------------------------------------------//
// KGEDraw's string operations draw what the text layer's draw, string by
// string or the three steps at once.
TEST_F ( KGETextDrawTest, KGEDrawsStringOperationsDrawThroughTheTextLayer ) {

	mDevice->SetPenColorRGBA ( 1.0f, 0.0f, 0.0f, 1.0f );
	// Three glyphs, each with a shadow, make 6 quads; the line break makes none. Lines at size 8
	// are 10 apart, so the separate strings below put "b" at y 30.
	std::vector < Quad > direct = Draw ( "AV\nb", *mFont, 10.0f, 20.0f, 0.0f, 0.0f, 2.0f, 2.0f );
	ASSERT_EQ ( direct.size (), 6u );

	Quads ().clear ();
	KGEDraw::BeginDrawString ( 1.0f, *mFont, 8.0f, 2.0f, 2.0f );
	KGEDraw::DrawString ( "AV", 10.0f, 20.0f, 0.0f, 0.0f );
	KGEDraw::DrawString ( "b", 10.0f, 30.0f, 0.0f, 0.0f );
	KGEDraw::EndDrawString ();
	EXPECT_EQ ( Quads (), direct );

	Quads ().clear ();
	KGEDraw::DrawText ( "AV\nb", 10.0f, 20.0f, 1.0f, *mFont, 8.0f, 2.0f, 2.0f, 0.0f, 0.0f );
	EXPECT_EQ ( Quads (), direct );
}

//----------------------------------------------------------------//
TEST_F ( KGETextDrawTest, LimitsSkipCharactersPastTheWidthAndEndTheStringPastTheHeight ) {

	// "b" and "c" start past the width; the next line starts at the left again.
	EXPECT_EQ ( Draw ( "abc\nde", *mFont, 0.0f, 0.0f, 4.0f ), std::vector < Quad >({
		{ 0, 0, 4, 8, 0xffffffff }, { 0, 10, 4, 8, 0xffffffff },
	}));
	// The second line break takes the pen 26 below the start, past 20.
	EXPECT_EQ ( Draw ( "a\nb\nc", *mFont, 0.0f, 0.0f, 0.0f, 20.0f ).size (), 2u );
}

//----------------------------------------------------------------//
TEST_F ( KGETextDrawTest, AShadowNeedsBothOffsetsAndIsDrawnFirstInBlack ) {

	mDevice->SetPenColorRGBA ( 1.0f, 0.0f, 0.0f, 1.0f );
	EXPECT_EQ ( Draw ( "a", *mFont, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f ).size (), 1u );
	// Packed colours hold alpha in the top byte and red in the lowest, so opaque red is
	// 0xff0000ff.
	EXPECT_EQ ( Draw ( "a", *mFont, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f ), std::vector < Quad >({
		{ 2, 2, 4, 8, 0xff000000 }, { 0, 0, 4, 8, 0xff0000ff },
	}));
	// The shadow is black, so the pen colour has to be back at red once the text is done.
	EXPECT_EQ ( mDevice->GetPenColor ().mR, 1.0f );
}

//----------------------------------------------------------------//
TEST_F ( KGETextDrawTest, BytesAreCodesAsSignedCharsAndUnknownOnesDrawNothing ) {

	// The literal is split because "\xe9b" would be read as one longer hex escape. "b" at 5 shows
	// that the unknown code doesn't move the pen.
	EXPECT_EQ ( Draw ( "a\xe9" "b", *mFont, 0.0f, 0.0f ), std::vector < Quad >({
		{ 0, 0, 4, 8, 0xffffffff }, { 5, 0, 4, 8, 0xffffffff },
	}));
	// As a signed char 0xe9 is -23, which widens to 0xffffffe9; that is the code the reader was
	// asked for.
	EXPECT_NE ( std::find ( mReader->mRendered.begin (), mReader->mRendered.end (), 0xffffffe9u ), mReader->mRendered.end ());
}

//----------------------------------------------------------------//
TEST_F ( KGETextDrawTest, TheDeviceStateIsPutBackAfterAString ) {

	mDevice->SetBlendFactors ( GL_DST_COLOR, GL_ZERO );
	mDevice->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
	Draw ( "xy", *mFont, 0.0f, 0.0f );

	// Starts from values no frame is expected to have, so a getter that wrote nothing would fail
	// the checks.
	u32 input = 9, output = 9;
	mDevice->GetCPUVertexFrames ( input, output );
	EXPECT_EQ ( input, ( u32 )KGEGfxDevice::VTX_FRAME_MODEL );
	EXPECT_EQ ( output, ( u32 )KGEGfxDevice::VTX_FRAME_CLIP );
	s32 source = 0, destination = 0;
	KGERenderState::GetIntegerv ( GL_BLEND_SRC, &source );
	KGERenderState::GetIntegerv ( GL_BLEND_DST, &destination );
	EXPECT_EQ ( source, GL_DST_COLOR );
	EXPECT_EQ ( destination, GL_ZERO );
	// Glyph vertices carry a UV and this preset is named without one: the glyph format must not
	// stay bound after the string.
	EXPECT_EQ ( mDevice->GetVertexFormat (), &KGEGlobals::Get < KGEVertexFormatMgr >()->GetPreset ( KGEVertexFormatMgr::XYZWC ));

	// Blending that was off stays off.
	mDevice->DisableBlend ();
	Draw ( "xy", *mFont, 0.0f, 0.0f );
	EXPECT_FALSE ( mDevice->IsBlendEnabled ());
}

//----------------------------------------------------------------//
TEST_F ( KGETextDrawTest, MisuseAndFontsWithoutGlyphSetsAreReportedAndDrawNothing ) {

	AssertCapture asserts;
	KGETextDraw::DrawString ( "", 0.0f, 0.0f, 0.0f, 0.0f );         // an empty text asks for nothing
	EXPECT_TRUE ( asserts.Expressions ().empty ());

	// Three misuses in turn: drawing and ending without a begin, then a begin inside a begin. The
	// refused second begin leaves the first open, so the one end closes it without a further
	// assertion.
	KGETextDraw::DrawString ( "a", 0.0f, 0.0f, 0.0f, 0.0f );
	KGETextDraw::EndDrawString ();
	KGETextDraw::BeginDrawString ( 1.0f, *mFont, 8.0f, 0.0f, 0.0f );
	KGETextDraw::BeginDrawString ( 1.0f, *mFont, 8.0f, 0.0f, 0.0f );
	KGETextDraw::EndDrawString ();
	EXPECT_EQ ( asserts.Expressions (), std::vector < std::string >({ "g_CurrentTextDrawContext", "g_CurrentTextDrawContext", "g_CurrentTextDrawContext == 0" }));

	KGEFont empty;
	TestFontReader::Install ( empty, false );
	EXPECT_TRUE ( Draw ( "abc", empty, 0.0f, 0.0f ).empty ());
	EXPECT_EQ ( asserts.Expressions ().back (), "glyphSet" );

	// A static font draws from the set nearest the size asked for.
	TestFontReader::AddGlyphSet ( empty, 16.0f );
	// Size 8 was asked for, but the quad keeps the 8 x 16 of the set of 16; it isn't scaled down.
	EXPECT_EQ ( Draw ( "a", empty, 0.0f, 0.0f ), std::vector < Quad >({{ 0, 0, 8, 16, 0xffffffff }}));
}

//----------------------------------------------------------------//
TEST_F ( KGETextDrawTest, ScriptsDrawTextWithTheFontsDefaultSize ) {

	Script ( "KGEDraw.drawText ( font, nil, 'ab', 1, 2 )" );
	EXPECT_EQ ( Quads (), std::vector < Quad >({{ 1, 2, 4, 8, 0xffffffff }, { 6, 2, 4, 8, 0xffffffff }}));

	Quads ().clear ();
	// A number is drawn as its digits. At size 16 a glyph is 8 x 16 and advances 9, so scale 0.5
	// gives 4 x 8 quads 4.5 apart.
	Script ( "KGEDraw.drawText ( font, 16, 42, 0, 0, 0.5 )" );
	EXPECT_EQ ( Quads (), std::vector < Quad >({{ 0, 0, 4, 8, 0xffffffff }, { 4.5f, 0, 4, 8, 0xffffffff }}));

	Quads ().clear ();
	Script ( "KGEDraw.drawText ( font, 8, {}, 0, 0 ) KGEDraw.drawText ( {}, 8, 'a', 0, 0 ) KGEDraw.drawText ( font, 8, '', 0, 0 )" );
	EXPECT_TRUE ( Quads ().empty ());
}

//----------------------------------------------------------------//
// A script's font that has nothing to draw with is refused with a log line,
// never an assertion.
TEST_F ( KGETextDrawTest, ScriptsDrawingWithoutAFontAreRefused ) {

	AssertCapture asserts;
	Script ( "KGEDraw.drawText ( nil, 8, 'a', 0, 0 ) KGEDraw.drawText ( {}, 8, 'a', 0, 0 )" );
	// Drops the reports of the two calls above, so the message found below can come only from the
	// font without glyphs.
	LuaReports::Errors ().clear ();
	Script ( "KGEDraw.drawText ( KGEFont.new (), 8, 'a', 0, 0 )" );
	ASSERT_FALSE ( LuaReports::Errors ().empty ());
	EXPECT_NE ( LuaReports::Errors ().back ().mMessage.find ( "no glyph set" ), std::string::npos );
	EXPECT_TRUE ( Quads ().empty ());
	// The streamed front () is evaluated only when the check fails, and then the list has an
	// entry.
	EXPECT_TRUE ( asserts.Expressions ().empty ()) << asserts.Expressions ().front ();
}

} // namespace
