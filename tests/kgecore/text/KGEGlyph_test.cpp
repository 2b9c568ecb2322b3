/*
 * Checks a single glyph from its blank state through its placement, kerning and drawing to its
 * form as a Lua table. Placement is tested twice, as a plain rectangle and as the vertices a draw
 * leaves in the recorder, and both must follow the same pen and bearing arithmetic. The serialized
 * tests work on the table at the top of the Lua stack, so what is pushed or dropped between steps
 * decides what the glyph reads. Floats are compared exactly, which works because the chosen values
 * have exact binary forms.
 */
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEImageTexture.h"
#include "kgecore/text/KGEGlyph.h"
#include "support/GfxDeviceFixture.h"

#include <algorithm>
#include <cstring>

namespace {

//----------------------------------------------------------------//
void ExpectKern ( const KGEGlyphKern& kern, float x, float y, u32 name ) {
	EXPECT_EQ ( kern.mX, x );
	EXPECT_EQ ( kern.mY, y );
	EXPECT_EQ ( kern.mName, name );
}

//----------------------------------------------------------------//
void SetKerns ( KGEGlyph& glyph, std::initializer_list < KGEGlyphKern > kerns ) {
	// Init sets the entry count that the loop then fills by index, so an empty list gives a table
	// of size 0.
	glyph.mKernTable.Init (( u32 )kerns.size ());
	u32 i = 0;
	for ( const KGEGlyphKern& kern : kerns ) {
		glyph.mKernTable [ i++ ] = kern;
	}
}

//----------------------------------------------------------------//
TEST ( KGEGlyphTest, AFreshGlyphHasNoCodeNoPageAndNoMetrics ) {

	KGEGlyph glyph;
	EXPECT_EQ ( glyph.mCode, 0xFFFFFFFFu );
	EXPECT_EQ ( glyph.GetPageID (), 0xFFFFFFFFu );
	EXPECT_EQ ( glyph.mWidth + glyph.mHeight + glyph.mAdvanceX + glyph.mBearingX + glyph.mBearingY, 0.0f );
	EXPECT_EQ ( glyph.mSrcX + glyph.mSrcY, 0u );
	EXPECT_EQ ( glyph.mKernTable.Size (), 0u );
	EXPECT_EQ ( glyph.mNext, nullptr );
}

//----------------------------------------------------------------//
TEST ( KGEGlyphTest, TheRectStandsOnThePenLessTheBearings ) {

	KGEGlyph glyph;
	glyph.mBearingX = 2.0f;
	glyph.mBearingY = 8.0f;
	glyph.mWidth = 5.0f;
	glyph.mHeight = 9.0f;
	// The X bearing is added to the pen and the Y bearing is taken from it, as Y grows downward:
	// left 10 + 2 = 12, top 20 - 8 = 12, then right 12 + 5 = 17 and bottom 12 + 9 = 21.
	USRect rect = glyph.GetRect ( 10.0f, 20.0f );
	EXPECT_EQ ( rect.mXMin, 12.0f );
	EXPECT_EQ ( rect.mXMax, 17.0f );
	EXPECT_EQ ( rect.mYMin, 12.0f );
	EXPECT_EQ ( rect.mYMax, 21.0f );
}

//----------------------------------------------------------------//
TEST ( KGEGlyphTest, KerningIsTheFirstEntryForTheCodeOrNoShift ) {

	KGEGlyph glyph;
	ExpectKern ( glyph.GetKerning ( 'V' ), 0.0f, 0.0f, 0xFFFFFFFF );
	// 'V' stands twice with different shifts, so the lookup has to stop at the first match; a code
	// without an entry gets a zero shift named 0xFFFFFFFF, just as an empty table gives.
	SetKerns ( glyph, {{ -1.0f, 0.5f, 'T' }, { -2.0f, 1.0f, 'V' }, { -3.0f, 2.0f, 'V' }});
	ExpectKern ( glyph.GetKerning ( 'V' ), -2.0f, 1.0f, 'V' );
	ExpectKern ( glyph.GetKerning ( 'T' ), -1.0f, 0.5f, 'T' );
	ExpectKern ( glyph.GetKerning ( 'W' ), 0.0f, 0.0f, 0xFFFFFFFF );
}

//================================================================//
// Drawing, read back from the recorder's batch
//================================================================//

class KGEGlyphDrawTest : public GfxDeviceFixture {
protected:

	// One vertex as the quad brush writes it.
	struct Vertex {
		// The recorded bytes are copied straight into this struct, so the order and size of its
		// fields must match the brush's output: six floats and a colour word, 28 bytes without
		// padding.
		float   mX, mY, mZ, mW;
		float   mU, mV;
		u32     mColor;
	};

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
	}

	std::vector < Vertex > Drawn () {
		// Quads wait in the device's batch until it is flushed; without this the recorder would
		// not yet hold the glyph just drawn.
		mDevice->Flush ();
		std::vector < Vertex > vertices ( mGL->mDrawn.size () / sizeof ( Vertex ));
		memcpy ( vertices.data (), mGL->mDrawn.data (), vertices.size () * sizeof ( Vertex ));
		return vertices;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGlyphDrawTest, AGlyphIsOneScaledQuadOverItsTexelsOnUnitZero ) {

	KGEImageTexture texture;
	// Width and height differ, so a U divided by the height or a V divided by the width would show
	// in the results.
	texture.KGEImage::Init ( 256, 128, USColor::RGBA_8888, USPixel::TRUECOLOR );

	KGEGlyph glyph;
	glyph.SetSourceLoc ( 64, 32 );
	glyph.mWidth = 10.0f;
	glyph.mHeight = 12.0f;
	glyph.mBearingX = 1.0f;
	glyph.mBearingY = 11.0f;

	// The vertex format has to be bound before the glyph writes its quad, since Draw is given only
	// the texture, the pen and the scale.
	KGEQuadBrush::BindVertexFormat ();
	// The scale applies to bearings and size but not to the pen: left 100 + 1 * 2 = 102, right 102
	// + 10 * 2 = 122, top 50 - 11 * 2 = 28, bottom 28 + 12 * 2 = 52.
	glyph.Draw ( texture, 100.0f, 50.0f, 2.0f );
	EXPECT_EQ ( mDevice->GetTextureOnUnit ( 0 ), &texture );

	std::vector < Vertex > vertices = Drawn ();
	ASSERT_EQ ( vertices.size (), 6u );
	auto byX = []( const Vertex& a, const Vertex& b ) { return a.mX < b.mX; };
	auto byY = []( const Vertex& a, const Vertex& b ) { return a.mY < b.mY; };
	// Several of the six vertices share each edge, and whichever is found will do, because only
	// the coordinate and the texture value belonging to that edge are read from it.
	const Vertex& left = *std::min_element ( vertices.begin (), vertices.end (), byX );
	const Vertex& right = *std::max_element ( vertices.begin (), vertices.end (), byX );
	const Vertex& top = *std::min_element ( vertices.begin (), vertices.end (), byY );
	const Vertex& bottom = *std::max_element ( vertices.begin (), vertices.end (), byY );
	EXPECT_EQ ( left.mX, 102.0f );
	EXPECT_EQ ( right.mX, 122.0f );
	EXPECT_EQ ( top.mY, 28.0f );
	EXPECT_EQ ( bottom.mY, 52.0f );
	// Texture values are texels over the texture's size and ignore the draw scale: U runs from 64
	// / 256 to 74 / 256, V from 32 / 128 to 44 / 128.
	EXPECT_EQ ( left.mU, 0.25f );
	EXPECT_EQ ( right.mU, 0.2890625f );
	EXPECT_EQ ( top.mV, 0.25f );
	EXPECT_EQ ( bottom.mV, 0.34375f );
}

//================================================================//
// The serialized form
//================================================================//

class KGEGlyphSerialTest : public LuaScriptFixture {
protected:

	// The glyph written into a new table left on the stack.
	void Write ( const KGEGlyph& glyph ) {
		lua_newtable ( mState );
		glyph.SerializeOut ( mState );
	}

	// The table a script gives, read into the glyph.
	void Read ( KGEGlyph& glyph, const std::string& table ) {
		// A fatal failure here leaves only this helper, not the calling test, whose later checks
		// would then see the glyph as it was before the read.
		ASSERT_EQ ( Eval ( "return " + table ), 0 ) << ReportedErrors ();
		glyph.SerializeIn ( mState );
		mState.SetStackTop ( 0 );
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEGlyphSerialTest, AGlyphReadsBackAsItWasWritten ) {

	KGEGlyph glyph;
	glyph.mCode = 0x20AC;
	glyph.mWidth = 10.5f;
	glyph.mHeight = 12.0f;
	glyph.mAdvanceX = 11.0f;
	glyph.mBearingX = -1.0f;
	glyph.mBearingY = 9.25f;
	glyph.SetSourceLoc ( 300, 1000 );
	SetKerns ( glyph, {{ -2.0f, 0.5f, 'V' }, { 1.0f, 0.0f, 0xFFFFFFFF }});
	Write ( glyph );

	// The unplaced page is the number 4294967295 in the table.
	EXPECT_EQ ( mState.FieldValueOr < double >( -1, "mPageID", 0.0 ), 4294967295.0 );

	KGEGlyph read;
	// Write left its table on top of the stack, so the second glyph reads it from there.
	read.SerializeIn ( mState );
	EXPECT_EQ ( read.mCode, 0x20ACu );
	EXPECT_EQ ( read.GetPageID (), 0xFFFFFFFFu );
	EXPECT_EQ ( read.mWidth, 10.5f );
	EXPECT_EQ ( read.mHeight, 12.0f );
	EXPECT_EQ ( read.mAdvanceX, 11.0f );
	EXPECT_EQ ( read.mBearingX, -1.0f );
	EXPECT_EQ ( read.mBearingY, 9.25f );
	EXPECT_EQ ( read.mSrcX, 300u );
	EXPECT_EQ ( read.mSrcY, 1000u );
	ASSERT_EQ ( read.mKernTable.Size (), 2u );
	ExpectKern ( read.mKernTable [ 0 ], -2.0f, 0.5f, 'V' );
	ExpectKern ( read.mKernTable [ 1 ], 1.0f, 0.0f, 0xFFFFFFFF );

	// No kern table written for an empty one; nothing written over a non-table.
	KGEGlyph plain;
	Write ( plain );
	EXPECT_FALSE ( mState.HasField ( -1, "mKernTable" ));
	// The string now covers the table on the stack; the type check after the call shows that it is
	// still on top, neither replaced nor covered by a new table.
	mState.PushString ( "not a table" );
	plain.SerializeOut ( mState );
	EXPECT_EQ ( lua_type ( mState, -1 ), LUA_TSTRING );
}

//----------------------------------------------------------------//
TEST_F ( KGEGlyphSerialTest, MissingKeysKeepTheirFieldsAndKernTablesAreReadWhole ) {

	struct Case {
		const char*     mName;
		const char*     mTable;
		std::vector < KGEGlyphKern > mKerns;
	};
	// The last two rows tell two kinds of bad entry apart: an empty table reads as a kern for code
	// 0, while a value that is no table becomes the blank kern named 0xFFFFFFFF. A name of -1
	// wraps to that same number.
	const Case cases [] = {
		{ "no kern table keeps the old one", "{ mWidth = 'wide' }", {{ 5.0f, 5.0f, 'x' }}},
		{ "an empty one empties it", "{ mKernTable = {} }", {}},
		{ "one of another type keeps it", "{ mKernTable = 3 }", {{ 5.0f, 5.0f, 'x' }}},
		{ "entries read in order, zero when missing", "{ mKernTable = {{ mName = 86, mX = -2, mY = 1 }, { mName = -1 }, {}}}",
			{{ -2.0f, 1.0f, 86 }, { 0.0f, 0.0f, 0xFFFFFFFF }, { 0.0f, 0.0f, 0 }}},
		{ "an entry that is no table kerns nothing", "{ mKernTable = { 'x', { mName = 65 }}}",
			{{ 0.0f, 0.0f, 0xFFFFFFFF }, { 0.0f, 0.0f, 65 }}},
	};
	for ( const Case& test : cases ) {
		KGEGlyph glyph;
		glyph.mCode = 7;
		glyph.mWidth = 3.0f;
		// Each row starts from the same one-entry table, so a row that expects this entry back
		// shows the read left it alone, and the others show that old entries are replaced, not
		// added to.
		SetKerns ( glyph, {{ 5.0f, 5.0f, 'x' }});
		Read ( glyph, test.mTable );
		EXPECT_EQ ( glyph.mCode, 7u ) << test.mName;
		EXPECT_EQ ( glyph.mWidth, 3.0f ) << test.mName;
		// The sizes must agree before the loop, which indexes the glyph's table by the expected
		// count.
		ASSERT_EQ ( glyph.mKernTable.Size (), test.mKerns.size ()) << test.mName;
		for ( u32 i = 0; i < test.mKerns.size (); ++i ) {
			ExpectKern ( glyph.mKernTable [ i ], test.mKerns [ i ].mX, test.mKerns [ i ].mY, test.mKerns [ i ].mName );
		}
	}
}

} // namespace
