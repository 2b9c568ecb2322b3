/*
 * Draws a brush through its various draw calls and compares the vertex bytes that reach the
 * recorded GL with values worked out from the brush's own corners. Written does the round trip: it
 * binds a vertex format, runs one draw, flushes the device and cuts the drawn bytes into Vertex
 * records. ORDER then links each of the six written vertices to the corner it came from. One test
 * covers position, first UV and colour, the other the second UV set.
 */
#include "kgecore/gfx/KGEQuadBrush.h"
#include "support/GfxDeviceFixture.h"

#include <cstring>
#include <functional>

namespace {

// One vertex as the quad writers lay it out: position, UV, colour and, in
// the two-UV format, a second UV.
struct Vertex {
	// The field order and the lack of padding matter, because raw bytes are copied straight over
	// the struct. The second UV has to stay last so that the shorter format is a prefix of the
	// longer one.
	float   mX, mY, mZ, mW;
	float   mU, mV;
	u32     mColor;
	float   mU2, mV2;
};

// The brush over the rectangle (0, 0)-(2, 1) with UVs (0, 0)-(1, 1): corner
// 0 is (0, 1), 1 is (2, 1), 2 is (2, 0), 3 is (0, 0). Quads are written as
// the triangles (0, 3, 2) and (0, 2, 1).
class KGEQuadBrushTest : public GfxDeviceFixture {
protected:

	KGEQuadBrush    mBrush;

	static constexpr u32 PEN = 0x11223344;
	// Corner index of each written vertex: the fourth vertex starts the second triangle and is
	// corner 0 again.
	static constexpr u32 ORDER [ 6 ] = { 0, 3, 2, 0, 2, 1 };

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 64, 64 );
		mBrush.SetVerts ( 0.0f, 0.0f, 2.0f, 1.0f );
		mBrush.SetUVs ( 0.0f, 0.0f, 1.0f, 1.0f );
		// Draws that are given a null colour, or take none, are expected to show this one.
		mDevice->SetPenColorPacked ( PEN );
	}

	// The six vertices one draw writes, read back from the flushed batch.
	std::vector < Vertex > Written ( bool twoUV, const std::function < void ()>& draw ) {
		if ( twoUV ) {
			KGEQuadBrush::BindVertexFormatTwoUV ();
		}
		else {
			KGEQuadBrush::BindVertexFormat ();
		}
		// The format has to be bound before the draw, and the bytes can be read only after the
		// flush has sent the batch.
		draw ();
		mDevice->Flush ();
		// Four position floats, two UV floats and a packed colour take 16 + 8 + 4 = 28 bytes; the
		// second UV adds 8 and makes 36.
		u32 stride = twoUV ? 36 : 28;
		std::vector < Vertex > vertices;
		for ( size_t offset = 0; offset + stride <= mGL->mDrawn.size (); offset += stride ) {
			// Zeroed first, since a 28-byte copy leaves mU2 and mV2 untouched.
			Vertex vertex {};
			memcpy ( &vertex, &mGL->mDrawn [ offset ], stride );
			vertices.push_back ( vertex );
		}
		return vertices;
	}
};

// Before C++17 a static constexpr array that is indexed at run time also needs this definition
// outside the class, or the link fails.
constexpr u32 KGEQuadBrushTest::ORDER [ 6 ];

//----------------------------------------------------------------//
// Each form places the corners, UVs and colours as its arguments say.
TEST_F ( KGEQuadBrushTest, DrawFormsWriteTheirCorners ) {

	const u32 color = 0xff00ff00;
	const u32 corners [ 4 ] = { 1, 2, 3, 4 };
	struct Case {
		const char*                 mName;
		std::function < void ()>    mDraw;
		float                       mXScale, mYScale, mXOff, mYOff, mZ;
		float                       mUScale, mVScale, mUOff, mVOff;
		bool                        mPerCorner;
		// Not looked at when mPerCorner is set; the corner array supplies the colours then.
		u32                         mColor;
	};
	const Case cases [] = {
		{ "Draw", [ this ] { mBrush.Draw (); },                                                                 1, 1, 0, 0, 0,  1, 1, 0, 0,  false, PEN },
		{ "DrawOffset", [ this ] { mBrush.DrawOffset ( 1, 2, 0.5f, nullptr ); },                                1, 1, 1, 2, 0.5f,  1, 1, 0, 0,  false, PEN },
		{ "DrawScaled", [ this, &color ] { mBrush.DrawScaled ( 1, 2, 0, 2, 3, &color ); },                      2, 3, 1, 2, 0,  1, 1, 0, 0,  false, color },
		{ "DrawScaledCornerColors", [ this, &corners ] { mBrush.DrawScaledCornerColors ( 0, 0, 0, 1, 1, corners ); }, 1, 1, 0, 0, 0,  1, 1, 0, 0,  true, 0 },
		{ "DrawScaledUV", [ this, &color ] { mBrush.DrawScaledUV ( 1, 2, 0.25f, 2, 3, 0.5f, 0.75f, 4, -2, &color ); },   2, 3, 1, 2, 0.25f,  4, -2, 0.5f, 0.75f,  false, color },
		{ "DrawScaledUV pen", [ this ] { mBrush.DrawScaledUV ( 0, 0, 0, 1, 1, 0, 0, 1, 1, nullptr ); },           1, 1, 0, 0, 0,  1, 1, 0, 0,  false, PEN },
	};
	for ( const Case& test : cases ) {
		// The lambdas hold color and corners by reference, which works because both outlive this
		// loop.
		std::vector < Vertex > vertices = Written ( false, test.mDraw );
		ASSERT_EQ ( vertices.size (), 6u ) << test.mName;
		for ( u32 i = 0; i < 6; ++i ) {
			// Scale comes before offset. In the DrawScaled case vertex 5 is corner 1 at (2, 1),
			// giving x = 2 * 2 + 1 = 5 and y = 1 * 3 + 2 = 5. In the DrawScaledUV case a UV of (1,
			// 1) becomes (1 * 4 + 0.5, 1 * -2 + 0.75) = (4.5, -1.25).
			const USMetaVec2D < float >& vtx = mBrush.mVtx.mV [ ORDER [ i ]];
			const USMetaVec2D < float >& uv = mBrush.mUV.mV [ ORDER [ i ]];
			EXPECT_FLOAT_EQ ( vertices [ i ].mX, vtx.mX * test.mXScale + test.mXOff ) << test.mName << " " << i;
			EXPECT_FLOAT_EQ ( vertices [ i ].mY, vtx.mY * test.mYScale + test.mYOff ) << test.mName << " " << i;
			EXPECT_FLOAT_EQ ( vertices [ i ].mZ, test.mZ ) << test.mName << " " << i;
			EXPECT_FLOAT_EQ ( vertices [ i ].mU, uv.mX * test.mUScale + test.mUOff ) << test.mName << " " << i;
			EXPECT_FLOAT_EQ ( vertices [ i ].mV, uv.mY * test.mVScale + test.mVOff ) << test.mName << " " << i;
			EXPECT_EQ ( vertices [ i ].mColor, test.mPerCorner ? corners [ ORDER [ i ]] : test.mColor ) << test.mName << " " << i;
		}
	}
}

//----------------------------------------------------------------//
// The second UV set comes from four points, or from a rectangle laid on
// the corners (xMin, yMin), (xMax, yMin), (xMax, yMax), (xMin, yMax).
TEST_F ( KGEQuadBrushTest, SecondUVSetsFollowTheirCorners ) {

	// All eight numbers differ, so a swapped corner or axis can't pass; vertex 1 is corner 3 and
	// must carry (16, 17).
	const USMetaVec2D < float > points [ 4 ] = {{ 10, 11 }, { 12, 13 }, { 14, 15 }, { 16, 17 }};
	std::vector < Vertex > vertices = Written ( true, [ this, &points ] { mBrush.DrawScaledTwoUV ( 0, 0, 0, 1, 1, 0xff0000ff, &points [ 0 ], &points [ 1 ], &points [ 2 ], &points [ 3 ]); });
	ASSERT_EQ ( vertices.size (), 6u );
	for ( u32 i = 0; i < 6; ++i ) {
		EXPECT_EQ ( vertices [ i ].mU2, points [ ORDER [ i ]].mX ) << i;
		EXPECT_EQ ( vertices [ i ].mV2, points [ ORDER [ i ]].mY ) << i;
		EXPECT_EQ ( vertices [ i ].mColor, 0xff0000ffu ) << i;
	}

	USRect rect;
	rect.Init ( 0.0f, 0.5f, 1.0f, 0.75f );
	// Corner 0 takes the rectangle's yMin although the brush's corner 0 lies at its larger y, so
	// the rectangle runs opposite to the positions in y.
	const USMetaVec2D < float > rectCorners [ 4 ] = {{ 0.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.75f }, { 0.0f, 0.75f }};
	vertices = Written ( true, [ this, &rect ] { mBrush.DrawScaledWithRect ( 0, 0, 0, 1, 1, nullptr, &rect ); });
	ASSERT_EQ ( vertices.size (), 6u );
	for ( u32 i = 0; i < 6; ++i ) {
		EXPECT_EQ ( vertices [ i ].mU2, rectCorners [ ORDER [ i ]].mX ) << i;
		EXPECT_EQ ( vertices [ i ].mV2, rectCorners [ ORDER [ i ]].mY ) << i;
		EXPECT_EQ ( vertices [ i ].mColor, PEN ) << i;
	}
}

} // namespace
