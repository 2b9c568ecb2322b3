/*
 * Checks how vertex formats lay out attributes, compute bounds, are found again by layout and pass
 * that layout to GL. The formats come from the manager's presets, from Lua declarations run by
 * ScriptFormat, or from byte pairs given to FindOrCreate. Lookups are compared by pointer, so the
 * same object must come back and not just an equal one. The binding test reads the GL calls
 * recorded by the fixture's context.
 */
#include "kgecore/gfx/KGERenderState.h"
#include "support/GfxDeviceFixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

typedef GLRecorder::Calls Calls;

class KGEVertexFormatTest : public GfxDeviceFixture {
protected:

	KGEVertexFormatMgr* mFormats = nullptr;

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->RegisterClass < KGEVertexFormat >();
		mFormats = KGEVertexFormatMgr::Find ();
	}

	// The offsets of a format's attributes, "0 16 24".
	static std::string Offsets ( const KGEVertexFormat& format ) {
		std::string text;
		for ( u32 i = 0; i < format.GetTotalAttributes (); ++i ) {
			text += ( i ? " " : "" ) + std::to_string ( format.GetAttribute ( i )->mOffset );
		}
		return text;
	}

	// The format a script built in the global "format".
	KGEVertexFormat* ScriptFormat ( const std::string& declarations ) {
		Script ( "format = KGEVertexFormat.new () " + declarations );
		lua_getglobal ( mState, "format" );
		KGEVertexFormat* format = mState.GetObjectArg < KGEVertexFormat >( -1, false );
		mState.SetStackTop ( 0 );
		return format;
	}
};

//----------------------------------------------------------------//
TEST_F ( KGEVertexFormatTest, PresetsHaveTheBatchLayouts ) {

	struct Case {
		u32             mPreset;
		u32             mSize;
		const char*     mOffsets;
		u32             mUV;
	};
	// Offsets are running byte sums: XYZWUVC has 16 bytes of position, 8 of UV and 4 of colour, so
	// 0, 16, 24 and a size of 28. A use maps to one index, and where two UV attributes exist, as
	// in XYZWUVCUV, the later one (3) is given.
	const Case cases [] = {
		{ KGEVertexFormatMgr::XYZWC, 20, "0 16", KGEVertexFormat::NO_ATTRIBUTE },
		{ KGEVertexFormatMgr::XYZWUVC, 28, "0 16 24", 1 },
		{ KGEVertexFormatMgr::XYZWUVCUV, 36, "0 16 24 28", 3 },
		{ KGEVertexFormatMgr::XYUV, 16, "0 8", 1 },
	};
	for ( const Case& c : cases ) {
		KGEVertexFormat& format = mFormats->GetPreset ( c.mPreset );
		EXPECT_EQ ( format.GetVertexSize (), c.mSize ) << c.mPreset;
		EXPECT_EQ ( Offsets ( format ), c.mOffsets ) << c.mPreset;
		EXPECT_EQ ( format.GetAttributeForUse ( KGEVertexFormat::ARRAY_TEX_COORD ), c.mUV ) << c.mPreset;
		EXPECT_EQ ( format.GetAttributeForUse ( KGEVertexFormat::ARRAY_VERTEX ), 0u ) << c.mPreset;
	}
}

//----------------------------------------------------------------//
// Bad input: an unknown component type takes no room.
TEST_F ( KGEVertexFormatTest, ScriptsDeclareAttributesInOrder ) {

	// Scripts number attributes from 1, C++ from 0. The colour takes 4 bytes and the coordinate 3
	// * 4 = 12, hence the second offset 4 and the size 16.
	KGEVertexFormat* format = ScriptFormat ( "format:declareColor ( 1, KGEVertexFormat.GL_UNSIGNED_BYTE ) format:declareCoord ( 2, KGEVertexFormat.GL_FLOAT, 3 )" );
	ASSERT_NE ( format, nullptr );
	EXPECT_EQ ( format->GetVertexSize (), 16u );
	EXPECT_EQ ( Offsets ( *format ), "0 4" );
	EXPECT_EQ ( format->GetAttribute ( 0 )->mIndex, 0u );
	EXPECT_TRUE ( format->GetAttribute ( 0 )->mNormalized );

	// Three shorts take 6 bytes, the unknown type 0 and two floats 8, which makes 14. The unknown
	// attribute still keeps its slot, so it is found as attribute 1.
	format = ScriptFormat ( "format:declareNormal ( 1, KGEVertexFormat.GL_SHORT ) format:declareAttribute ( 2, 0x1404, 4, true ) format:declareUV ( 3, KGEVertexFormat.GL_FLOAT, 2 )" );
	EXPECT_EQ ( format->GetVertexSize (), 14u );
	EXPECT_EQ ( Offsets ( *format ), "0 6 6" );
	EXPECT_EQ ( format->GetAttributeForUse ( KGEVertexFormat::ARRAY_COLOR ), 1u );
	EXPECT_EQ ( format->GetAttributeForUse ( KGEVertexFormat::ARRAY_NORMAL ), 0u );
}

//----------------------------------------------------------------//
// Bad input: bounds need a float coordinate of two or more components and a
// whole vertex; indices beyond the vertices are left out.
TEST_F ( KGEVertexFormatTest, BoundsComeFromTheFloatCoordinates ) {

	// As XYUV the first 16 bytes are one vertex at (1, 2); as three floats each, all 24 bytes are
	// (1, 2, -3) and (4, 0.5, 0.5).
	const float vertices [] = { 1.0f, 2.0f, -3.0f, 4.0f, 0.5f, 0.5f };
	KGEVertexFormat& xy = mFormats->GetPreset ( KGEVertexFormatMgr::XYUV );
	USBox box;
	ASSERT_TRUE ( xy.ComputeBounds ( vertices, 16, box ));
	// A single vertex has no extent, so the sides are expected 0.0000001 away from it. The missing
	// z counts as 0.
	EXPECT_EQ ( box.mMin.mX, 1.0f - 0.0000001f );
	EXPECT_EQ ( box.mMax.mZ, 0.0000001f );

	KGEVertexFormat* xyz = ScriptFormat ( "format:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 3 )" );
	ASSERT_TRUE ( xyz->ComputeBounds ( vertices, sizeof ( vertices ), box ));
	// Around 3 and 4 that margin is under half the gap between neighbouring floats: -3.0f -
	// 0.0000001f rounds back to -3.0f, and 4.0f needs no margin.
	EXPECT_EQ ( box.mMin.mZ, -3.0f - 0.0000001f );
	EXPECT_EQ ( box.mMax.mX, 4.0f );

	const u16 indices [] = { 1 };
	ASSERT_TRUE ( xyz->ComputeBoundsIndexed ( vertices, sizeof ( vertices ), indices, 1, box ));
	EXPECT_EQ ( box.mMin.mY, 0.5f - 0.0000001f );

	// 24 bytes at 12 per vertex hold vertices 0 and 1, so index 2 is beyond. Only vertex 0 counts,
	// giving a maximum x near 1 and not 4.
	const u16 beyond [] = { 0, 2 };
	KGEVertexFormat* shorts = ScriptFormat ( "format:declareCoord ( 1, KGEVertexFormat.GL_SHORT, 3 )" );
	ASSERT_TRUE ( xyz->ComputeBoundsIndexed ( vertices, sizeof ( vertices ), beyond, 2, box )) << "the index beyond is skipped";
	EXPECT_EQ ( box.mMax.mX, 1.0f + 0.0000001f );
	const u16 allBeyond [] = { 2, 7 };
	EXPECT_FALSE ( xyz->ComputeBoundsIndexed ( vertices, sizeof ( vertices ), allBeyond, 2, box ));
	EXPECT_FALSE ( xyz->ComputeBoundsIndexed ( vertices, sizeof ( vertices ), indices, 0, box ));
	EXPECT_FALSE ( xyz->ComputeBounds ( vertices, 8, box ));
	EXPECT_FALSE ( shorts->ComputeBounds ( vertices, sizeof ( vertices ), box ));
	EXPECT_FALSE ( shorts->ComputeBoundsIndexed ( vertices, sizeof ( vertices ), indices, 1, box ));
	// Five calls above return false but only two lines are logged, so the return value is what
	// tells a caller about failure.
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
}

//----------------------------------------------------------------//
TEST_F ( KGEVertexFormatTest, FloatLayoutsAreFoundOrMadeOnce ) {

	// The bytes are pairs of use and component count, and the first argument counts pairs, not
	// bytes.
	const u8 xyuv [] = { KGEVertexFormat::ARRAY_VERTEX, 2, KGEVertexFormat::ARRAY_TEX_COORD, 2 };
	EXPECT_EQ ( mFormats->FindOrCreate ( 2, xyuv ), &mFormats->GetPreset ( KGEVertexFormatMgr::XYUV ));

	const u8 xyzNormal [] = { KGEVertexFormat::ARRAY_VERTEX, 3, KGEVertexFormat::ARRAY_NORMAL, 3 };
	KGEVertexFormat* made = mFormats->FindOrCreate ( 2, xyzNormal );
	EXPECT_EQ ( made->GetVertexSize (), 24u );
	EXPECT_EQ ( mFormats->FindOrCreate ( 2, xyzNormal ), made );

	// XYZWC also begins with four position floats but goes on with a colour, so matching the
	// leading attributes is not enough.
	const u8 xyzw [] = { KGEVertexFormat::ARRAY_VERTEX, 4 };
	EXPECT_NE ( mFormats->FindOrCreate ( 1, xyzw ), &mFormats->GetPreset ( KGEVertexFormatMgr::XYZWC ));
}

//----------------------------------------------------------------//
// A layout whose uses repeat (a skinned mesh's UV, joints and weights) or
// lie beyond the use table is found again as well: asking for it at every
// load must not leave a format behind each time. Layouts that differ in a
// component count or in which attribute plays a use stay apart.
TEST_F ( KGEVertexFormatTest, EveryFloatLayoutIsMadeOnce ) {

	const u32 COORD = KGEVertexFormat::ARRAY_VERTEX;
	const u32 UV = KGEVertexFormat::ARRAY_TEX_COORD;
	const u32 NORMAL = KGEVertexFormat::ARRAY_NORMAL;
	struct Case {
		const char*             mName;
		std::vector < u8 >      mPairs;
	};
	// The first two rows differ only in the component count of attribute 2, which shares its use
	// with two others; a comparison through the one index kept per use could miss that. The last
	// two have equal uses and sizes and differ only in order.
	const Case cases [] = {
		{ "skinned: UV, joints and weights share a use", { COORD, 3, UV, 2, UV, 2, UV, 2 }},
		{ "the same with one joint", { COORD, 3, UV, 2, UV, 1, UV, 2 }},
		{ "a use beyond the table", { COORD, 3, 9, 4 }},
		{ "coordinates, then normals", { COORD, 3, NORMAL, 3 }},
		{ "normals, then coordinates", { NORMAL, 3, COORD, 3 }},
	};
	std::vector < KGEVertexFormat* > made;
	for ( const Case& c : cases ) {
		const u8 count = ( u8 )( c.mPairs.size () / 2 );
		KGEVertexFormat* format = mFormats->FindOrCreate ( count, c.mPairs.data ());
		EXPECT_EQ ( mFormats->FindOrCreate ( count, c.mPairs.data ()), format ) << c.mName;
		// This has to run before push_back, or the format would find itself.
		EXPECT_EQ ( std::count ( made.begin (), made.end (), format ), 0 ) << c.mName;
		made.push_back ( format );
	}
}

//----------------------------------------------------------------//
// Binding only records attribute state: the layout reaches GL with the next
// draw, and the same layout again sends nothing.
TEST_F ( KGEVertexFormatTest, BindingFeedsTheDeferredAttributeState ) {

	this->OpenContext ( 64, 64 );
	KGEVertexFormat& format = mFormats->GetPreset ( KGEVertexFormatMgr::XYUV );
	format.Bind ( nullptr );
	EXPECT_TRUE ( mGL->All ().empty ());

	KGERenderState::ApplyPending ();
	// 34962 and 34963 are GL_ARRAY_BUFFER and GL_ELEMENT_ARRAY_BUFFER, 5126 is GL_FLOAT. With a
	// null base the pointers are plain offsets, 0 and 8, in a stride of 16.
	EXPECT_EQ ( mGL->Issued (), Calls ({ "BindBuffer(34962,0)", "BindBuffer(34963,0)",
		"VertexAttribPointer(0,2,5126,0,16,0)", "EnableVertexAttribArray(0)",
		"VertexAttribPointer(1,2,5126,0,16,0x8)", "EnableVertexAttribArray(1)" }));

	mGL->Clear ();
	format.Bind ( nullptr );
	KGERenderState::ApplyPending ();
	EXPECT_TRUE ( mGL->All ().empty ());
}

} // namespace
