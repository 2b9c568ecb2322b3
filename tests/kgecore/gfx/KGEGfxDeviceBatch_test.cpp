#include "support/AssertCapture.h"
#include "support/GfxDeviceFixture.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGEVertexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <vector>

namespace {

typedef GLRecorder::Calls Calls;
typedef USMetaVec2D < float > Vec2;
typedef USMetaVec4D < float > Vec4;

// The batcher over a 4.5 context: vertices written, draws counted.
class KGEGfxDeviceBatchTest : public GfxDeviceFixture {
protected:

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 200, 150 );
	}

	// One primitive of count vertices, each four floats and a colour.
	void WriteVertices ( u32 count ) {
		for ( u32 i = 0; i < count; ++i ) {
			mDevice->WriteVertex (( float )i, 0.0f, 0.0f );
			mDevice->WriteFinalColor4b ();
		}
	}

	// The vertices of the last draw, as floats.
	std::vector < float > DrawnFloats () const {
		return Floats ( mGL->mDrawn );
	}

	static std::vector < float > Floats ( const std::vector < u8 >& bytes ) {
		std::vector < float > floats ( bytes.size () / sizeof ( float ));
		memcpy ( floats.data (), bytes.data (), floats.size () * sizeof ( float ));
		return floats;
	}

	// The same bits, or NaNs both: the sign a NaN takes through arithmetic
	// is left to the compiler's choice of instructions.
	static bool SameFloats ( const std::vector < u8 >& a, const std::vector < u8 >& b ) {
		if ( a.size () != b.size ()) return false;
		std::vector < float > fa = Floats ( a );
		std::vector < float > fb = Floats ( b );
		for ( size_t i = 0; i < fa.size (); ++i ) {
			if ( memcmp ( &fa [ i ], &fb [ i ], sizeof ( float )) && !( std::isnan ( fa [ i ]) && std::isnan ( fb [ i ]))) return false;
		}
		return true;
	}

	// The quad as its two triangles written a primitive at a time, each
	// corner scaled and offset.
	void WriteQuadByHand ( const KGEGfxBatch::Quad& quad ) {
		Vec4 points [ 4 ];
		u32 colors [ 4 ];
		for ( u32 c = 0; c < 4; ++c ) {
			points [ c ] = Vec4 { quad.mCorners [ c ].mX * quad.mXScale + quad.mXOff, quad.mCorners [ c ].mY * quad.mYScale + quad.mYOff, quad.mZOff, 1.0f };
			colors [ c ] = quad.mCornerColors ? quad.mCornerColors [ c ] : quad.mColor;
		}
		this->WriteTrianglesByHand ( points, quad.mUVs, colors, quad.mSecondUVs );
	}

	// Triangles ( 0, 3, 2 ) and ( 0, 2, 1 ) of four corners, a primitive at a
	// time: each vertex its point through the CPU vertex matrix as a
	// 4-vector (the general vertex transform) and its UV through the UV
	// matrix when they are on, its colour and, when given, its second UV.
	void WriteTrianglesByHand ( const Vec4* points, const Vec2* uvs, const u32* colors, const Vec2* secondUVs ) {
		const u32 triangles [ 2 ][ 3 ] = {{ 0, 3, 2 }, { 0, 2, 1 }};
		for ( const u32* triangle : triangles ) {
			mDevice->RestartPrimBatch ();
			for ( u32 k = 0; k < 3; ++k ) {
				const u32 c = triangle [ k ];
				Vec4 point = points [ c ];
				if ( mDevice->IsCPUVertexTransformOn ()) {
					mDevice->GetCPUVertexMatrix ().Transform ( point );
				}
				Vec2 uv = uvs [ c ];
				if ( mDevice->IsCPUUVTransformOn ()) {
					const float* m = mDevice->GetUVTransform ().m;
					uv = Vec2 { m [ 0 ] * uv.mX + m [ 4 ] * uv.mY + m [ 12 ], m [ 1 ] * uv.mX + m [ 5 ] * uv.mY + m [ 13 ]};
				}
				mDevice->Write ( point );
				mDevice->Write ( uv );
				mDevice->Write ( colors [ c ]);
				if ( secondUVs ) {
					mDevice->Write ( secondUVs [ c ]);
				}
			}
			mDevice->EndPrim ();
		}
	}
};

//----------------------------------------------------------------//
// A turned, shifted matrix whose every element shows in a product.
USMatrix4x4 Turned () {
	USMatrix4x4 mtx;
	for ( u32 i = 0; i < 16; ++i ) {
		mtx.m [ i ] = (( i % 3 ) ? 1.0f / ( float )( i + 3 ) : 4096.0f + ( float )i ) * (( i % 2 ) ? -1.0f : 1.0f );
	}
	return mtx;
}

//----------------------------------------------------------------//
// The vertex is the position written and the final colour after it.
TEST_F ( KGEGfxDeviceBatchTest, AVertexIsItsPositionAndTheFinalColour ) {

	mDevice->SetPenColorPacked ( 0x11223344 );
	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->BeginPrim ( GL_POINTS );
	mDevice->WriteVertex ( 1.0f, 2.0f, 3.0f );
	mDevice->WriteVertexColor ();
	mDevice->EndPrim ();
	mDevice->Flush ();

	ASSERT_EQ ( mGL->mDrawn.size (), 20u );
	std::vector < float > drawn = DrawnFloats ();
	EXPECT_EQ ( std::vector < float >( drawn.begin (), drawn.begin () + 4 ), std::vector < float >({ 1.0f, 2.0f, 3.0f, 1.0f }));
	u32 color = 0;
	memcpy ( &color, &mGL->mDrawn [ 16 ], sizeof ( color ));
	EXPECT_EQ ( color, mDevice->GetFinalColor32 ());
}

//----------------------------------------------------------------//
// DrawPrims draws what the batch holds and keeps it; Flush draws and
// empties it.
TEST_F ( KGEGfxDeviceBatchTest, DrawPrimsDrawsTheBatchAndKeepsIt ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->BeginPrim ( GL_TRIANGLES );
	this->WriteVertices ( 3 );
	mDevice->EndPrim ();

	mDevice->DrawPrims ();
	mDevice->DrawPrims ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 2u );
	EXPECT_EQ ( mDevice->GetPrimCount (), 1u );
	EXPECT_EQ ( mDevice->GetVertexTop (), 60u );

	mDevice->Flush ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 3u );
	EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(4,0,3)" );
	EXPECT_EQ ( mDevice->GetVertexTop (), 0u );
	mDevice->DrawPrims ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 3u );
}

//----------------------------------------------------------------//
// 28-byte vertices: 84 bytes a triangle, 390 triangles a batch.
TEST_F ( KGEGfxDeviceBatchTest, SizedPrimitivesFlushWhenTheBatchHoldsAllThatFit ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
	mDevice->BeginPrim ( GL_TRIANGLES );
	for ( u32 i = 0; i < 389; ++i ) {
		mDevice->RestartPrimBatch ();
		for ( u32 v = 0; v < 3; ++v ) {
			mDevice->Write ( Vec4 { 0.0f, 0.0f, 0.0f, 1.0f });
			mDevice->Write ( Vec2 { 0.0f, 0.0f });
			mDevice->WriteFinalColor4b ();
		}
		mDevice->EndPrim ();
	}
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );
	EXPECT_EQ ( mDevice->GetPrimCount (), 389u );

	mDevice->RestartPrimBatch ();
	for ( u32 v = 0; v < 3; ++v ) {
		mDevice->Write ( Vec4 { 0.0f, 0.0f, 0.0f, 1.0f });
		mDevice->Write ( Vec2 { 0.0f, 0.0f });
		mDevice->WriteFinalColor4b ();
	}
	mDevice->EndPrim ();

	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u );
	EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(4,0,1170)" );
	EXPECT_EQ ( mDevice->GetVertexTop (), 0u );
}

//----------------------------------------------------------------//
// Mended: the last primitive may end exactly on the batch's last byte.
TEST_F ( KGEGfxDeviceBatchTest, ABatchCanFillToItsLastByte ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYUV );
	mDevice->BeginPrim ( GL_POINTS );
	const u32 points = KGEGfxBatch::SIZE / 16;
	for ( u32 i = 0; i < points; ++i ) {
		mDevice->RestartPrimBatch ();
		mDevice->Write ( Vec2 {( float )i, 0.0f });
		mDevice->Write ( Vec2 { 0.0f, 0.0f });
		mDevice->EndPrim ();
	}

	EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(0,0,2048)" );
	EXPECT_EQ ( DrawnFloats ()[( points - 1 ) * 4 ], ( float )( points - 1 ));
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceBatchTest, StripsDrawAtEveryEnd ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	for ( u32 strip = 0; strip < 2; ++strip ) {
		mDevice->BeginPrim ( GL_TRIANGLE_STRIP );
		this->WriteVertices ( 4 + strip );
		mDevice->EndPrim ();
	}

	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 2u );
	EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(5,0,5)" );
	EXPECT_EQ ( mDevice->GetVertexTop (), 0u );
}

//----------------------------------------------------------------//
// The batch is drawn when the type changes, not when the same type begins again.
TEST_F ( KGEGfxDeviceBatchTest, OnlyAChangeOfPrimitiveTypeFlushes ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->BeginPrim ( GL_LINES );
	this->WriteVertices ( 2 );
	mDevice->EndPrim ();
	mDevice->BeginPrim ( GL_LINES );
	this->WriteVertices ( 2 );
	mDevice->EndPrim ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );

	mDevice->BeginPrim ( GL_POINTS );
	EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(1,0,4)" );
	EXPECT_EQ ( mDevice->GetPrimCount (), 0u );
}

//----------------------------------------------------------------//
// Bad input: a strip longer than the batch and a primitive given more
// vertices than its type holds are refused whole, each with one error; the
// batch keeps what came before and nothing is written past it.
TEST_F ( KGEGfxDeviceBatchTest, RefusesPrimitivesThatDoNotFit ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->BeginPrim ( GL_LINE_STRIP );
	this->WriteVertices ( KGEGfxBatch::SIZE / 20 + 10 );
	mDevice->EndPrim ();
	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );

	mDevice->BeginPrim ( GL_LINES );
	this->WriteVertices ( 2 );
	mDevice->EndPrim ();
	mDevice->RestartPrimBatch ();
	this->WriteVertices ( 3 );
	mDevice->EndPrim ();
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
	EXPECT_EQ ( mDevice->GetPrimCount (), 1u );
	EXPECT_EQ ( mDevice->GetVertexTop (), 40u );

	mDevice->Flush ();
	EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(1,0,2)" );
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceBatchTest, NothingIsDrawnWithoutAVertexFormat ) {

	mDevice->BeginPrim ( GL_TRIANGLES );
	this->WriteVertices ( 3 );
	mDevice->EndPrim ();
	mDevice->Flush ();

	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );
	EXPECT_FALSE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
// Triangles (0, 3, 2) and (0, 2, 1), each vertex position (scaled, offset),
// UV, corner colour, second UV; in the quad vertex format, with one colour.
TEST_F ( KGEGfxDeviceBatchTest, QuadsWriteTwoTrianglesWithTheirCornerAttributes ) {

	const Vec2 corners [ 4 ] = {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }};
	const Vec2 uvs [ 4 ] = {{ 10, 10 }, { 11, 10 }, { 11, 11 }, { 10, 11 }};
	const Vec2 uvs2 [ 4 ] = {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 0.5f }};
	const u32 colors [ 4 ] = { 0xff0000ff, 0xff00ff00, 0xffff0000, 0x80808080 };
	const u32 order [ 6 ] = { 0, 3, 2, 0, 2, 1 };

	struct Case { u32 format; u32 floats; bool twoUV; bool cornerColors; };
	const Case cases [] = {
		{ KGEVertexFormatMgr::XYZWUVCUV, 9, true, true },
		{ KGEVertexFormatMgr::XYZWUVC, 7, false, false },
	};
	for ( const Case& c : cases ) {
		KGEGfxBatch::Quad quad { corners, uvs, c.twoUV ? uvs2 : nullptr, c.cornerColors ? colors : nullptr, 0x11223344, 2.0f, 3.0f, 0.5f, -1.0f, 4.0f };
		mDevice->UseVertexFormatPreset ( c.format );
		mDevice->BeginPrim ( GL_TRIANGLES );
		mDevice->GetBatch ().WriteQuad ( quad );
		mDevice->Flush ();

		std::vector < float > drawn = DrawnFloats ();
		ASSERT_EQ ( drawn.size (), 6u * c.floats ) << c.floats;
		for ( u32 v = 0; v < 6; ++v ) {
			const float* vertex = &drawn [ v * c.floats ];
			u32 corner = order [ v ];
			u32 color = 0;
			memcpy ( &color, &vertex [ 6 ], sizeof ( color ));
			EXPECT_EQ ( vertex [ 0 ], -corners [ corner ].mX + 2.0f ) << v;
			EXPECT_EQ ( vertex [ 1 ], corners [ corner ].mY * 4.0f + 3.0f ) << v;
			EXPECT_EQ ( vertex [ 2 ], 0.5f ) << v;
			EXPECT_EQ ( vertex [ 3 ], 1.0f ) << v;
			EXPECT_EQ ( vertex [ 4 ], uvs [ corner ].mX ) << v;
			EXPECT_EQ ( vertex [ 5 ], uvs [ corner ].mY ) << v;
			EXPECT_EQ ( color, c.cornerColors ? colors [ corner ] : 0x11223344u ) << v;
			if ( c.twoUV ) {
				EXPECT_EQ ( vertex [ 7 ], uvs2 [ corner ].mX ) << v;
				EXPECT_EQ ( vertex [ 8 ], uvs2 [ corner ].mY ) << v;
			}
		}
	}
}

//----------------------------------------------------------------//
// A batch holds 390 triangles of 28-byte vertices: after 195 quads it draws;
// after one triangle more it draws between the two triangles of the last
// quad, whose second triangle starts the next batch.
TEST_F ( KGEGfxDeviceBatchTest, QuadsFlushWhereTheirTrianglesFillTheBatch ) {

	struct Case {
		u32     mLeadingTriangles;
		u32     mTopAfter;
		u32     mPrimsAfter;
		float   mLastDrawnY;    // the corner's y: 1 ends the second triangle, 2 the first
	};
	const Case cases [] = {{ 0, 0, 0, 1.0f }, { 1, 84, 1, 2.0f }};
	const Vec2 uvs [ 4 ] = {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 }};

	for ( const Case& test : cases ) {
		mDevice->ResetState ();
		mGL->Clear ();
		mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWUVC );
		mDevice->BeginPrim ( GL_TRIANGLES );
		for ( u32 i = 0; i < test.mLeadingTriangles; ++i ) {
			mDevice->RestartPrimBatch ();
			for ( u32 v = 0; v < 3; ++v ) {
				mDevice->Write ( Vec4 { -1.0f, 0.0f, 0.0f, 1.0f });
				mDevice->Write ( Vec2 { 0.0f, 0.0f });
				mDevice->WriteFinalColor4b ();
			}
			mDevice->EndPrim ();
		}
		for ( u32 quad = 0; quad < 195; ++quad ) {
			float x = ( float )quad;
			const Vec2 corners [ 4 ] = {{ x, 0 }, { x, 1 }, { x, 2 }, { x, 3 }};
			mDevice->GetBatch ().WriteQuad ({ corners, uvs, nullptr, nullptr, 0xff00ff00 });
		}
		EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 1u ) << test.mLeadingTriangles;
		EXPECT_EQ ( mGL->Issued ().back (), "DrawArrays(4,0,1170)" ) << test.mLeadingTriangles;
		EXPECT_EQ ( mDevice->GetVertexTop (), test.mTopAfter ) << test.mLeadingTriangles;
		EXPECT_EQ ( mDevice->GetPrimCount (), test.mPrimsAfter ) << test.mLeadingTriangles;

		std::vector < float > drawn = DrawnFloats ();
		ASSERT_EQ ( drawn.size (), 1170u * 7u );
		EXPECT_EQ ( drawn [ 1169 * 7 ], 194.0f ) << test.mLeadingTriangles;
		EXPECT_EQ ( drawn [ 1169 * 7 + 1 ], test.mLastDrawnY ) << test.mLeadingTriangles;
		if ( test.mPrimsAfter ) {
			mDevice->Flush ();
			drawn = DrawnFloats ();
			ASSERT_EQ ( drawn.size (), 3u * 7u );
			const float secondTriangleYs [ 3 ] = { 0.0f, 2.0f, 1.0f };
			for ( u32 v = 0; v < 3; ++v ) {
				EXPECT_EQ ( drawn [ v * 7 ], 194.0f );
				EXPECT_EQ ( drawn [ v * 7 + 1 ], secondTriangleYs [ v ]);
			}
		}
	}
}

//----------------------------------------------------------------//
// Positions given in model units leave the batch through WORLD, VIEW and PROJ.
TEST_F ( KGEGfxDeviceBatchTest, TheCPUVertexTransformComposesTheFrameRange ) {

	USMatrix4x4 translate;
	translate.Ident ();
	translate.m [ 12 ] = 5.0f;
	USMatrix4x4 scale;
	scale.Ident ();
	scale.m [ 0 ] = 2.0f;

	mDevice->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
	EXPECT_FALSE ( mDevice->IsCPUVertexTransformOn ());
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, translate );
	mDevice->SetVertexTransform ( KGEGfxDevice::VTX_PROJ, scale );
	EXPECT_TRUE ( mDevice->IsCPUVertexTransformOn ());

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->BeginPrim ( GL_POINTS );
	mDevice->WriteVertex ( 1.0f, 2.0f, 3.0f );
	mDevice->WriteFinalColor4b ();
	mDevice->EndPrim ();
	mDevice->Flush ();

	EXPECT_EQ ( DrawnFloats ()[ 0 ], 12.0f );       // (1 + 5) × 2
	EXPECT_EQ ( DrawnFloats ()[ 1 ], 2.0f );

	mDevice->SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );
	mDevice->SetVertexTransformIdentity ( KGEGfxDevice::VTX_PROJ );
	EXPECT_FALSE ( mDevice->IsCPUVertexTransformOn ());
}

//----------------------------------------------------------------//
// Setting the world alone, as a matrix or an affine, leaves the bits the
// general setter leaves, through worlds repeated, signed zeros, the view
// changed and other frame ranges.
TEST_F ( KGEGfxDeviceBatchTest, SettingTheWorldAloneMatchesTheGeneralSetter ) {

	auto affine = []( std::initializer_list < float > values ) {
		USAffine3D a;
		std::copy ( values.begin (), values.end (), a.m );
		return a;
	};
	auto matrix = []( const USAffine3D& a ) {
		USMatrix4x4 mtx;
		mtx.InitAffine ( a );
		return mtx;
	};
	const USAffine3D turnedAffine = affine ({ 0.866f, 0.5f, 0.3f, -0.75f, 1.299f, 0.7f, 0.1f, 0.2f, 1.0f, 3.25f, -7.5f, 0.001f });
	const USAffine3D zerosAffine = affine ({ -0.0f, 1.0f, 0.0f, -1.0f, -0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -0.0f, 0.1f, -0.0f });
	const USAffine3D identityAffine = affine ({ 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f });
	// through identities its first column sums to -0 + +0: the sign of the
	// world's last-lane 0 shows
	const USAffine3D negZerosAffine = affine ({ -0.0f, -0.0f, -0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f });
	const USMatrix4x4 turned = matrix ( turnedAffine );
	const USMatrix4x4 zeros = matrix ( zerosAffine );
	const USMatrix4x4 negZeros = matrix ( negZerosAffine );
	const USMatrix4x4 identity = matrix ( identityAffine );
	const USMatrix4x4 view = matrix ( affine ({ 0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, -12.0f, 4.0f, 0.0f }));
	// the affine each world matrix was made from
	auto affineOf = [ & ]( const USMatrix4x4* mtx ) {
		return mtx == &turned ? &turnedAffine : mtx == &zeros ? &zerosAffine : mtx == &negZeros ? &negZerosAffine : &identityAffine;
	};
	// every term of every product counts, in an order rounding shows
	USMatrix4x4 proj;
	for ( u32 i = 0; i < 16; ++i ) {
		proj.m [ i ] = (( i % 3 ) ? 1.0f / ( float )( i + 3 ) : 4096.0f + ( float )i ) * (( i % 2 ) ? -1.0f : 1.0f );
	}

	// (frames from, to) or a transform; a null matrix pointer sets frames
	struct Step { u32 id; const USMatrix4x4* mtx; u32 from, to; };
	const Step steps [] = {
		{ 0, nullptr, KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP },
		{ KGEGfxDevice::VTX_VIEW, &view, 0, 0 }, { KGEGfxDevice::VTX_PROJ, &proj, 0, 0 },
		{ KGEGfxDevice::VTX_WORLD, &turned, 0, 0 }, { KGEGfxDevice::VTX_WORLD, &turned, 0, 0 },
		{ KGEGfxDevice::VTX_WORLD, &zeros, 0, 0 }, { KGEGfxDevice::VTX_VIEW, &identity, 0, 0 },
		{ KGEGfxDevice::VTX_WORLD, &zeros, 0, 0 }, { KGEGfxDevice::VTX_PROJ, &identity, 0, 0 },
		{ KGEGfxDevice::VTX_WORLD, &negZeros, 0, 0 },
		{ KGEGfxDevice::VTX_WORLD, &identity, 0, 0 }, { KGEGfxDevice::VTX_PROJ, &proj, 0, 0 },
		{ 0, nullptr, KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_VIEW },
		{ KGEGfxDevice::VTX_WORLD, &turned, 0, 0 },
		{ 0, nullptr, KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_WORLD },
		{ KGEGfxDevice::VTX_WORLD, &zeros, 0, 0 },
		{ 0, nullptr, KGEGfxDevice::VTX_FRAME_WORLD, KGEGfxDevice::VTX_FRAME_CLIP },
		{ KGEGfxDevice::VTX_WORLD, &turned, 0, 0 },
		{ 0, nullptr, KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP },
		{ KGEGfxDevice::VTX_WORLD, &zeros, 0, 0 },
	};

	// the CPU matrix and whether it is on, after every step; the world set
	// alone (1 as a matrix, 2 as an affine) or through the general setter
	auto run = [ & ]( int worldAlone ) {
		for ( u32 id = 0; id < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++id ) {
			mDevice->SetVertexTransformIdentity ( id );
		}
		mDevice->SetCPUVertexFrames ( 0, 0 );
		std::vector < float > seen;
		for ( const Step& step : steps ) {
			if ( !step.mtx ) {
				mDevice->SetCPUVertexFrames ( step.from, step.to );
			}
			else if (( worldAlone == 1 ) && ( step.id == KGEGfxDevice::VTX_WORLD )) {
				mDevice->SetWorldTransform ( *step.mtx );
			}
			else if (( worldAlone == 2 ) && ( step.id == KGEGfxDevice::VTX_WORLD )) {
				mDevice->SetWorldTransform ( *affineOf ( step.mtx ));
			}
			else {
				mDevice->SetVertexTransform ( step.id, *step.mtx );
			}
			const USMatrix4x4& cpu = mDevice->GetCPUVertexMatrix ();
			seen.insert ( seen.end (), cpu.m, cpu.m + 16 );
			seen.push_back ( mDevice->IsCPUVertexTransformOn () ? 1.0f : 0.0f );
		}
		return seen;
	};

	std::vector < float > general = run ( 0 );
	for ( int worldAlone : { 1, 2 }) {
		std::vector < float > alone = run ( worldAlone );
		ASSERT_EQ ( general.size (), alone.size ());
		EXPECT_EQ ( memcmp ( general.data (), alone.data (), general.size () * sizeof ( float )), 0 ) << worldAlone;
	}
}

//----------------------------------------------------------------//
// The quad writer, which puts both triangles straight into the batch where
// they fit, leaves the bytes, counts, flushes and draws of the same quad
// written a primitive at a time through the general vertex transform:
// through a turned, an identity and a signed-zero/NaN CPU matrix, mirrored,
// offset, with a UV transform, another vertex format, and at the batch's end.
TEST_F ( KGEGfxDeviceBatchTest, AQuadWritesWhatItsTrianglesWrittenOneByOneWrite ) {

	const float nan = std::numeric_limits < float >::quiet_NaN ();
	const float inf = std::numeric_limits < float >::infinity ();
	USMatrix4x4 turned;
	for ( u32 i = 0; i < 16; ++i ) {
		turned.m [ i ] = (( i % 3 ) ? 1.0f / ( float )( i + 3 ) : 4096.0f + ( float )i ) * (( i % 2 ) ? -1.0f : 1.0f );
	}
	USMatrix4x4 identity;
	identity.Ident ();
	USMatrix4x4 odd = identity;
	odd.m [ 0 ] = -0.0f;
	odd.m [ 8 ] = inf;
	odd.m [ 13 ] = nan;
	USMatrix4x4 zeroedIdentity = identity;     // equal to the identity: no transform
	zeroedIdentity.m [ 1 ] = -0.0f;
	USMatrix4x4 uvShift = identity;
	uvShift.m [ 12 ] = 0.25f;

	const Vec2 corners [ 4 ] = {{ -0.0f, -16.5f }, { 16.25f, 0.0f }, { 1.0e-3f, 7.0f }, { -3.0f, 1.0e7f }};
	const Vec2 uvs [ 4 ] = {{ 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, -0.0f }};

	struct Case { const USMatrix4x4* world; float xScale, yScale, xOff, zOff; bool uvTransform; u32 format; u32 before; };
	const Case cases [] = {
		{ &turned, 1.0f, 1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &turned, -1.0f, 1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &turned, 1.0f, -1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 387 },
		{ &turned, 0.5f, 2.0f, -3.5f, 0.25f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &identity, -1.0f, -1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &identity, 1.0f, 1.0f, -0.0f, -0.0f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &odd, -1.0f, 1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &zeroedIdentity, 1.0f, 1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &turned, 1.0f, 1.0f, 0.0f, 0.0f, true, KGEVertexFormatMgr::XYZWUVC, 0 },
		{ &turned, 1.0f, 1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWUVC, 388 },
		{ &turned, 1.0f, 1.0f, 0.0f, 0.0f, false, KGEVertexFormatMgr::XYZWC, 0 },
	};

	u32 index = 0;
	for ( const Case& c : cases ) {
		const KGEGfxBatch::Quad quad { corners, uvs, nullptr, nullptr, 0x11223344, c.xOff, 0.0f, c.zOff, c.xScale, c.yScale };
		const KGEGfxBatch::Quad filler { corners, uvs, nullptr, nullptr, 0x80402010 };
		auto run = [ & ]( bool byHand ) {
			mDevice->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
			mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, *c.world );
			mDevice->SetCPUUVFrames ( 0, 1 );
			mDevice->SetUVTransform ( c.uvTransform ? uvShift : identity );
			mDevice->UseVertexFormatPreset ( c.format );
			mDevice->BeginPrim ( GL_TRIANGLES );
			// the format is bound on the batch by the first draw, in both runs
			mDevice->GetBatch ().WriteQuad ( filler );
			mDevice->Flush ();
			for ( u32 i = 0; i < c.before; ++i ) {
				mDevice->GetBatch ().WriteQuad ( filler );
			}
			mGL->Clear ();
			for ( u32 i = 0; i < 2; ++i ) {
				if ( byHand ) {
					this->WriteQuadByHand ( quad );
				}
				else {
					mDevice->GetBatch ().WriteQuad ( quad );
				}
			}
			std::vector < u32 > counts = { mDevice->GetVertexTop (), mDevice->GetPrimCount ()};
			mDevice->Flush ();
			return std::make_tuple ( counts, mGL->Issued (), mGL->mDrawn );
		};
		auto general = run ( true );
		auto quadWriter = run ( false );
		EXPECT_EQ ( std::get < 0 >( general ), std::get < 0 >( quadWriter )) << index;
		EXPECT_EQ ( std::get < 1 >( general ), std::get < 1 >( quadWriter )) << index;
		EXPECT_TRUE ( SameFloats ( std::get < 2 >( general ), std::get < 2 >( quadWriter ))) << index;
		++index;
	}
}

//----------------------------------------------------------------//
// Each named quad writer writes the vertices its arguments make: the 2-D
// forms place corner ( x, y ) at ( x * xScale + xOff, y * yScale + yOff,
// zOff, 1 ) (scale 1 and offset 0 unless given), the UV form scales and
// offsets the UVs before the UV matrix takes them, the rectangle forms lay
// the rectangle's corners on the quad's as second UVs, and no colour is the
// final colour. Through the CPU vertex and UV transforms, off and on.
TEST_F ( KGEGfxDeviceBatchTest, EachQuadWriterWritesTheVerticesItsArgumentsMake ) {

	const Vec2 corners [ 4 ] = {{ -1.0f, 2.0f }, { 3.5f, 2.0f }, { 3.5f, -0.5f }, { -1.0f, -0.5f }};
	const Vec4 points [ 4 ] = {{ -1.0f, 2.0f, 0.5f, 1.0f }, { 3.5f, 2.0f, 0.25f, 2.0f }, { 3.5f, -0.5f, 0.0f, 1.0f }, { -1.0f, -0.5f, -3.0f, 0.5f }};
	const Vec2 uvs [ 4 ] = {{ 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }};
	const Vec2 seconds [ 4 ] = {{ 10.0f, 11.0f }, { 12.0f, 13.0f }, { 14.0f, 15.0f }, { 16.0f, 17.0f }};
	const u32 cornerColors [ 4 ] = { 0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10 };
	const u32 color = 0xff00ff00;
	USRect rect;
	rect.Init ( 0.25f, 0.5f, 0.75f, 1.0f );
	const Vec2 rectUVs [ 4 ] = {{ 0.25f, 0.5f }, { 0.75f, 0.5f }, { 0.75f, 1.0f }, { 0.25f, 1.0f }};
	const float xOff = 2.0f, yOff = -3.0f, zOff = 0.5f, xScale = -2.0f, yScale = 4.0f;
	const float uOff = 0.125f, vOff = 1.0f, uScale = 0.5f, vScale = -0.25f;

	mDevice->SetPenColorPacked ( 0x11223344 );
	const u32 final = mDevice->GetFinalColor32 ();
	const u32 finals [ 4 ] = { final, final, final, final };
	const u32 colors [ 4 ] = { color, color, color, color };

	struct Placed { Vec4 mPoints [ 4 ]; };
	auto place = [ & ]( float xs, float ys, float xo, float yo, float zo ) {
		Placed placed;
		for ( u32 c = 0; c < 4; ++c ) {
			placed.mPoints [ c ] = Vec4 { corners [ c ].mX * xs + xo, corners [ c ].mY * ys + yo, zo, 1.0f };
		}
		return placed;
	};
	const Placed unplaced = place ( 1.0f, 1.0f, 0.0f, 0.0f, 0.0f );
	const Placed offset = place ( 1.0f, 1.0f, xOff, yOff, zOff );
	const Placed scaled = place ( xScale, yScale, xOff, yOff, zOff );
	Vec2 scaledUVs [ 4 ];
	for ( u32 c = 0; c < 4; ++c ) {
		scaledUVs [ c ] = Vec2 { uvs [ c ].mX * uScale + uOff, uvs [ c ].mY * vScale + vOff };
	}

	struct Case {
		const char*                 mName;
		std::function < void ()>    mWrite;
		const Vec4*                 mPoints;
		const Vec2*                 mUVs;
		const u32*                  mColors;
		const Vec2*                 mSecondUVs;
	};
	KGEGfxDevice& device = *mDevice;
	const Case cases [] = {
		{ "WriteQuad", [ & ]{ device.WriteQuad ( points, uvs ); }, points, uvs, finals, nullptr },
		{ "WriteQuad coloured", [ & ]{ device.WriteQuad ( points, uvs, &color ); }, points, uvs, colors, nullptr },
		{ "WriteQuadCornerColors", [ & ]{ device.WriteQuadCornerColors ( points, uvs, cornerColors ); }, points, uvs, cornerColors, nullptr },
		{ "WriteQuadTwoUV", [ & ]{ device.WriteQuadTwoUV ( points, uvs, color, seconds ); }, points, uvs, colors, seconds },
		{ "WriteQuadWithRect", [ & ]{ device.WriteQuadWithRect ( points, uvs, nullptr, rect ); }, points, uvs, finals, rectUVs },
		{ "WriteQuad2D", [ & ]{ device.WriteQuad2D ( corners, uvs ); }, unplaced.mPoints, uvs, finals, nullptr },
		{ "WriteQuadOffset", [ & ]{ device.WriteQuadOffset ( corners, uvs, xOff, yOff, zOff, &color ); }, offset.mPoints, uvs, colors, nullptr },
		{ "WriteQuadScaled", [ & ]{ device.WriteQuadScaled ( corners, uvs, xOff, yOff, zOff, xScale, yScale ); }, scaled.mPoints, uvs, finals, nullptr },
		{ "WriteQuadScaledCornerColors", [ & ]{ device.WriteQuadScaledCornerColors ( corners, uvs, xOff, yOff, zOff, xScale, yScale, cornerColors ); }, scaled.mPoints, uvs, cornerColors, nullptr },
		{ "WriteQuadScaledTwoUV", [ & ]{ device.WriteQuadScaledTwoUV ( corners, uvs, xOff, yOff, zOff, xScale, yScale, color, seconds ); }, scaled.mPoints, uvs, colors, seconds },
		{ "WriteQuadScaledWithRect", [ & ]{ device.WriteQuadScaledWithRect ( corners, uvs, xOff, yOff, zOff, xScale, yScale, &color, rect ); }, scaled.mPoints, uvs, colors, rectUVs },
		{ "WriteQuadScaledUV", [ & ]{ device.WriteQuadScaledUV ( corners, uvs, xOff, yOff, zOff, xScale, yScale, uOff, vOff, uScale, vScale ); }, scaled.mPoints, scaledUVs, finals, nullptr },
	};

	USMatrix4x4 uvShift;
	uvShift.InitScale ( 2.0f, -1.0f, 1.0f );
	uvShift.m [ 12 ] = 0.25f;
	for ( bool transforms : { false, true }) {
		for ( const Case& c : cases ) {
			auto run = [ & ]( bool byHand ) {
				mDevice->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
				mDevice->SetVertexTransform ( KGEGfxDevice::VTX_WORLD, Turned ());
				if ( !transforms ) {
					mDevice->SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );
				}
				mDevice->SetCPUUVFrames ( 0, 1 );
				mDevice->SetUVTransform ( uvShift );
				if ( !transforms ) {
					mDevice->SetUVTransformIdentity ();
				}
				mDevice->UseVertexFormatPreset ( c.mSecondUVs ? KGEVertexFormatMgr::XYZWUVCUV : KGEVertexFormatMgr::XYZWUVC );
				mDevice->BeginPrim ( GL_TRIANGLES );
				// the format is bound on the batch by the first draw, in both runs
				this->WriteTrianglesByHand ( c.mPoints, c.mUVs, c.mColors, c.mSecondUVs );
				mDevice->Flush ();
				mGL->Clear ();
				for ( u32 i = 0; i < 2; ++i ) {
					if ( byHand ) {
						this->WriteTrianglesByHand ( c.mPoints, c.mUVs, c.mColors, c.mSecondUVs );
					}
					else {
						c.mWrite ();
					}
				}
				std::vector < u32 > counts = { mDevice->GetVertexTop (), mDevice->GetPrimCount ()};
				mDevice->Flush ();
				return std::make_tuple ( counts, mGL->Issued (), mGL->mDrawn );
			};
			auto expected = run ( true );
			auto written = run ( false );
			EXPECT_EQ ( std::get < 0 >( written ), std::get < 0 >( expected )) << c.mName << " " << transforms;
			EXPECT_EQ ( std::get < 1 >( written ), std::get < 1 >( expected )) << c.mName << " " << transforms;
			EXPECT_TRUE ( SameFloats ( std::get < 2 >( written ), std::get < 2 >( expected ))) << c.mName << " " << transforms;
			EXPECT_EQ ( std::get < 0 >( written )[ 1 ], 4u ) << c.mName << " " << transforms;
		}
	}
}

//----------------------------------------------------------------//
// An affine transform sets what its matrix with the row 0, 0, 0, 1 below it
// sets: the transform, the CPU vertex matrix, the UV matrix and the current
// shader's uniforms.
TEST_F ( KGEGfxDeviceBatchTest, AffineTransformsSetWhatTheirWidenedMatricesSet ) {

	KGEGlobals::GetOrCreate < KGEShaderMgr >();
	KGEShader* shader = KGEShaderMgr::Get ()->GetShader ( KGEShaderMgr::MESH_DECK_SHADER );
	USAffine3D affine;
	for ( u32 i = 0; i < 12; ++i ) {
		affine.m [ i ] = ( i % 4 ) ? 0.25f * ( float )i : -( float )i;
	}
	USMatrix4x4 widened;
	widened.InitAffine ( affine );

	// a vertex transform id, or TOTAL_VTX_TRANSFORMS for the UV transform
	for ( u32 id = 0; id <= KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++id ) {
		auto run = [ & ]( bool asAffine ) {
			for ( u32 i = 0; i < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++i ) {
				mDevice->SetVertexTransform ( i, Turned ());
			}
			mDevice->SetCPUVertexFrames ( KGEGfxDevice::VTX_FRAME_MODEL, KGEGfxDevice::VTX_FRAME_CLIP );
			mDevice->SetCPUUVFrames ( 0, 1 );
			mDevice->SetUVTransformIdentity ();
			mDevice->SetShader ( shader, true );
			if ( id == KGEGfxDevice::TOTAL_VTX_TRANSFORMS ) {
				if ( asAffine ) mDevice->SetUVTransformAffine ( affine );
				else mDevice->SetUVTransform ( widened );
			}
			else {
				if ( asAffine ) mDevice->SetVertexTransformAffine ( id, affine );
				else mDevice->SetVertexTransform ( id, widened );
			}
			std::vector < float > seen;
			for ( u32 i = 0; i < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++i ) {
				seen.insert ( seen.end (), mDevice->GetVertexTransform ( i ).m, mDevice->GetVertexTransform ( i ).m + 16 );
			}
			seen.insert ( seen.end (), mDevice->GetCPUVertexMatrix ().m, mDevice->GetCPUVertexMatrix ().m + 16 );
			seen.insert ( seen.end (), mDevice->GetUVTransform ().m, mDevice->GetUVTransform ().m + 16 );
			seen.push_back ( mDevice->IsCPUVertexTransformOn () ? 1.0f : 0.0f );
			seen.push_back ( mDevice->IsCPUUVTransformOn () ? 1.0f : 0.0f );
			for ( u32 i = 0; shader->GetUniform ( i ); ++i ) {
				const std::vector < float >& value = shader->GetUniform ( i )->GetValue ();
				seen.insert ( seen.end (), value.begin (), value.end ());
			}
			mDevice->SetShader ( nullptr, false );
			return seen;
		};
		std::vector < float > matrix = run ( false );
		std::vector < float > affineSet = run ( true );
		ASSERT_EQ ( matrix.size (), affineSet.size ()) << id;
		EXPECT_EQ ( memcmp ( matrix.data (), affineSet.data (), matrix.size () * sizeof ( float )), 0 ) << id;
	}
}

//----------------------------------------------------------------//
// The quad writer's room is kept by the setters of what it depends on:
// after each change made while quads were going in, the quad writer leaves
// what the same quad written one primitive at a time leaves (counts,
// refusals, draws and their bytes).
TEST_F ( KGEGfxDeviceBatchTest, TheQuadRoomFollowsEverySetterItDependsOn ) {

	const Vec2 corners [ 4 ] = {{ -2.0f, -16.5f }, { 16.25f, 0.5f }, { 1.0e-3f, 7.0f }, { -3.0f, 1.0e7f }};
	const Vec2 uvs [ 4 ] = {{ 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.5f, 0.25f }};
	const KGEGfxBatch::Quad quad { corners, uvs, nullptr, nullptr, 0x11223344 };
	USMatrix4x4 uvShift;
	uvShift.Ident ();
	uvShift.m [ 12 ] = 0.25f;

	// own: a format of the quad writer's layout made for the case, current
	// while the quads go in. The quads' state is set with the format last or
	// the primitive type last: some other setter than the changed one has
	// made the room ready before the change.
	struct Case { const char* name; bool own; bool formatLast; std::function < void ( KGEVertexFormat& ) > change; };
	const Case cases [] = {
		{ "nothing", false, false, []( KGEVertexFormat& ){} },
		{ "the format grows", true, false, []( KGEVertexFormat& own ){ own.DeclareAttribute ( 3, GL_FLOAT, 2, KGEVertexFormat::ARRAY_TEX_COORD, false ); }},
		{ "a smaller format", false, false, [ & ]( KGEVertexFormat& ){ mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC ); }},
		{ "lines", false, true, [ & ]( KGEVertexFormat& ){ mDevice->BeginPrim ( GL_LINES ); }},
		{ "no format", false, false, [ & ]( KGEVertexFormat& ){ mDevice->ClearVertexFormat (); }},
		{ "the state reset", false, false, [ & ]( KGEVertexFormat& ){ mDevice->ResetState (); }},
		{ "UVs through the CPU", false, false, [ & ]( KGEVertexFormat& ){ mDevice->SetUVTransform ( uvShift ); }},
	};

	for ( const Case& c : cases ) {
		auto outcome = [ & ]( bool byHand ) {
			KGEVertexFormat own;
			own.DeclareAttribute ( 0, GL_FLOAT, 4, KGEVertexFormat::ARRAY_VERTEX, false );
			own.DeclareAttribute ( 1, GL_FLOAT, 2, KGEVertexFormat::ARRAY_TEX_COORD, false );
			own.DeclareAttribute ( 2, GL_UNSIGNED_BYTE, 4, KGEVertexFormat::ARRAY_COLOR, true );
			mDevice->SetCPUUVFrames ( 0, 1 );
			mDevice->SetUVTransformIdentity ();
			auto setFormat = [ & ]{ mDevice->SetVertexFormatOnBatch ( c.own ? &own : &KGEVertexFormatMgr::Find ()->GetPreset ( KGEVertexFormatMgr::XYZWUVC )); };
			if ( !c.formatLast ) setFormat ();
			mDevice->BeginPrim ( GL_TRIANGLES );
			if ( c.formatLast ) setFormat ();
			mDevice->GetBatch ().WriteQuad ( quad );
			mDevice->Flush ();
			c.change ( own );
			mGL->Clear ();
			LuaReports::Lines ().clear ();

			if ( byHand ) {
				this->WriteQuadByHand ( quad );
			}
			else {
				mDevice->GetBatch ().WriteQuad ( quad );
			}
			std::vector < u32 > counts = { mDevice->GetVertexTop (), mDevice->GetPrimCount (), ( u32 )LuaReports::Lines ().size ()};
			mDevice->Flush ();
			mDevice->ClearVertexFormat ();
			mDevice->BeginPrim ( GL_POINTS );
			return std::make_tuple ( counts, mGL->Issued (), mGL->mDrawn );
		};
		auto oneByOne = outcome ( true );
		auto quadWriter = outcome ( false );
		EXPECT_EQ ( std::get < 0 >( quadWriter ), std::get < 0 >( oneByOne )) << c.name;
		EXPECT_EQ ( std::get < 1 >( quadWriter ), std::get < 1 >( oneByOne )) << c.name;
		EXPECT_EQ ( std::get < 2 >( quadWriter ), std::get < 2 >( oneByOne )) << c.name;
	}
}

//----------------------------------------------------------------//
// Bad input: a transform id beyond the table is refused.
TEST_F ( KGEGfxDeviceBatchTest, RefusesATransformBeyondTheTable ) {

	AssertCapture asserts;
	USMatrix4x4 mtx;
	mtx.Ident ();
	mtx.m [ 12 ] = 1.0f;
	mDevice->SetVertexTransform ( KGEGfxDevice::TOTAL_VTX_TRANSFORMS, mtx );
	mDevice->SetCPUVertexFrames ( 0, 4 );

	EXPECT_EQ ( asserts.Expressions ().size (), 1u );
	EXPECT_EQ ( LuaReports::Lines ().size (), 2u );
	for ( u32 id = 0; id < KGEGfxDevice::TOTAL_VTX_TRANSFORMS; ++id ) {
		EXPECT_TRUE ( mDevice->GetVertexTransform ( id ).IsIdentity ());
	}
}

//----------------------------------------------------------------//
TEST_F ( KGEGfxDeviceBatchTest, ResetStateDropsPendingVertices ) {

	mDevice->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
	mDevice->BeginPrim ( GL_TRIANGLES );
	this->WriteVertices ( 3 );
	mDevice->EndPrim ();
	mDevice->ResetState ();
	mDevice->Flush ();

	EXPECT_EQ ( mGL->Count ( "DrawArrays" ), 0u );
}

} // namespace
