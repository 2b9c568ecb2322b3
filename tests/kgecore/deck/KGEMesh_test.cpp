#include "kgecore/deck/KGEMeshDeck.h"
#include "kgecore/scene/KGEProp.h"
#include "kgecore/space/KGETransform.h"
#include "support/GfxDeviceFixture.h"
#include "support/MeshFixture.h"

#include <algorithm>

namespace {

typedef GLRecorder::Calls Calls;

//================================================================//
// KGEMeshTest
//================================================================//
// Meshes and mesh decks drawing over the GL recorder. The script leaves
// `square`: four vertices of the unit square from the origin, and `six`:
// the indices of its two triangles.
class KGEMeshTest : public MeshFixture < GfxDeviceFixture > {
protected:

	void SetUp () override {
		MeshFixture < GfxDeviceFixture >::SetUp ();
		this->OpenContext ( 64, 64 );
		RegisterClass < KGEMesh >();
		RegisterClass < KGEMeshDeck >();
		RegisterClass < KGEProp >();
		RegisterClass < KGETransform >();
		Script (
			"square = Vertices { 0, 0, 0, 0xff0000ff, 1, 0, 0, 0xff0000ff, 1, 1, 0, 0xff0000ff, 0, 1, 0, 0xff0000ff }\n"
			"six = Indices { 1, 2, 3, 1, 3, 4 }\n"
		);
	}

	// The draw calls of drawing deck index 1 to count of the mesh in a global.
	Calls Draws ( const char* name, u32 count = 1 ) {
		KGEMesh* mesh = Global < KGEMesh >( name );
		mGL->Clear ();
		for ( u32 index = 1; index <= count; ++index ) {
			mesh->Draw ( index, nullptr );
		}
		Calls draws;
		for ( const std::string& call : mGL->All ()) {
			if ( call.compare ( 0, 4, "Draw" ) == 0 ) draws.push_back ( call );
		}
		return draws;
	}
};

//----------------------------------------------------------------//
// Without indices the written vertices are drawn as arrays; with them the
// whole index buffer, whatever the deck index.
TEST_F ( KGEMeshTest, AMeshDrawsItsBuffersWhole ) {

	Script ( "mesh = KGEMesh.new () mesh:setVertexBuffer ( square ) mesh:setPrimType ( KGEMesh.GL_TRIANGLE_FAN )" );
	EXPECT_EQ ( Draws ( "mesh" ), Calls ({ "DrawArrays(6,0,4)" }));

	Script ( "mesh:setIndexBuffer ( six ) mesh:setPrimType ( KGEMesh.GL_TRIANGLES )" );
	EXPECT_EQ ( Draws ( "mesh", 2 ), Calls ({ "DrawElements(4,6,5123,0)", "DrawElements(4,6,5123,0)" }));
	EXPECT_EQ ( mGL->Count ( "GenBuffers" ), 1u ) << "the index buffer is made at its first draw only";

	Script ( "mesh:setIndexBuffer ( nil )" );
	EXPECT_EQ ( Draws ( "mesh" ), Calls ({ "DrawArrays(4,0,4)" }));
}

//----------------------------------------------------------------//
// A new mesh, or one whose vertex buffer has nothing written, draws nothing.
TEST_F ( KGEMeshTest, AMeshWithoutVerticesDrawsNothing ) {

	Script ( "empty = KGEMesh.new () unwritten = KGEMesh.new () unwritten:setVertexBuffer ( KGEVertexBuffer.new ())" );
	EXPECT_TRUE ( Draws ( "empty" ).empty ());
	EXPECT_TRUE ( Draws ( "unwritten" ).empty ());
}

//----------------------------------------------------------------//
// Lines take the pen width at the next draw.
TEST_F ( KGEMeshTest, LinesDrawWithThePenWidth ) {

	Script ( "lines = KGEMesh.new () lines:setVertexBuffer ( square ) lines:setIndexBuffer ( six ) lines:setPrimType ( KGEMesh.GL_LINES ) lines:setPenWidth ( 3 )" );
	EXPECT_EQ ( Draws ( "lines" ), Calls ({ "DrawElements(1,6,5123,0)" }));
	EXPECT_EQ ( std::count ( mGL->All ().begin (), mGL->All ().end (), "LineWidth(3)" ), 1 );
}

//----------------------------------------------------------------//
// Bad input: any number is taken as the primitive type, unvalidated; one
// that GL does not draw draws nothing (no GL call, no profiler count) and
// is logged once, at its first draw.
TEST_F ( KGEMeshTest, APrimitiveTypeOutsideGLsIsKeptAndDrawsNothing ) {

	Script ( "mesh = KGEMesh.new () mesh:setVertexBuffer ( square ) mesh:setIndexBuffer ( six ) mesh:setPrimType ( KGEMesh.GL_LINE_LOOP ) mesh:setPrimType ( 8 )" );
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
	EXPECT_EQ ( Global < KGEMesh >( "mesh" )->GetPrimType (), 8u );
	EXPECT_TRUE ( Draws ( "mesh", 2 ).empty ());
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );
	EXPECT_TRUE ( Logged ( "KGEMesh: 8 is no primitive type" ));

	Script ( "mesh:setPrimType ( -1 )" );
	EXPECT_EQ ( Global < KGEMesh >( "mesh" )->GetPrimType (), 0xffffffffu );
	EXPECT_TRUE ( Draws ( "mesh" ).empty ());
	EXPECT_TRUE ( Logged ( "4294967295 is no primitive type" ));

	Script ( "mesh:setPrimType ( KGEMesh.GL_LINE_LOOP )" );
	EXPECT_EQ ( Draws ( "mesh" ), Calls ({ "DrawElements(2,6,5123,0)" }));
}

//----------------------------------------------------------------//
// Bad input: indices naming vertices beyond the buffer are never drawn,
// and the refusal is logged once until the indices change.
TEST_F ( KGEMeshTest, IndicesBeyondTheVerticesAreNotDrawn ) {

	Script ( "bad = Indices { 1, 2, 5 } mesh = KGEMesh.new () mesh:setVertexBuffer ( square ) mesh:setIndexBuffer ( bad ) mesh:setPrimType ( KGEMesh.GL_TRIANGLES )" );
	EXPECT_TRUE ( Draws ( "mesh", 3 ).empty ());
	EXPECT_EQ ( LuaReports::Lines ().size (), 1u );

	Script ( "bad:setIndex ( 3, 4 )" );
	EXPECT_EQ ( Draws ( "mesh" ), Calls ({ "DrawElements(4,3,5123,0)" }));
}

//----------------------------------------------------------------//
// Ranges select indices; index i draws range (i - 1) mod count, from byte
// offset 2 x first.
TEST_F ( KGEMeshTest, MeshDeckRangesSelectIndices ) {

	Script (
		"deck = KGEMeshDeck.new () deck:setVertexBuffer ( square ) deck:setIndexBuffer ( six )\n"
		"deck:setPrimType ( KGEMesh.GL_TRIANGLES ) deck:reserve ( 3 )\n"
		"deck:setIndexRange ( 1, 1, 3 ) deck:setIndexRange ( 2, 2, 4 ) deck:setIndexRange ( 3, 4, 6 )\n"
	);
	EXPECT_EQ ( Draws ( "deck", 4 ), Calls ({ "DrawElements(4,3,5123,0)", "DrawElements(4,3,5123,0x2)", "DrawElements(4,3,5123,0x6)", "DrawElements(4,3,5123,0)" }));
	EXPECT_TRUE ( LuaReports::Lines ().empty ());
}

//----------------------------------------------------------------//
// Bad input: a range needs first below last inside the index buffer; others
// are logged and the range stays. A range index out of range is logged.
TEST_F ( KGEMeshTest, BadIndexRangesAreRefused ) {

	Script ( "deck = KGEMeshDeck.new () deck:setVertexBuffer ( square ) deck:setIndexBuffer ( six ) deck:reserve ( 1 ) deck:setIndexRange ( 1, 4, 6 )" );
	const char* refused [] = { "deck:setIndexRange ( 1, 1, 1 )", "deck:setIndexRange ( 1, 3, 1 )", "deck:setIndexRange ( 1, 1, 7 )", "deck:setIndexRange ( 1, 0, 2 )", "deck:setIndexRange ( 2, 1, 3 )", "deck:setIndexRange ( 0, 1, 3 )" };
	for ( const char* call : refused ) {
		LuaReports::Errors ().clear ();
		LuaReports::Lines ().clear ();
		Script ( call );
		EXPECT_EQ ( LuaReports::Lines ().size (), 1u ) << call;
		KGEMeshDeckRange range = Global < KGEMeshDeck >( "deck" )->GetRanges ()[ 0 ];
		EXPECT_EQ ( range.mFirst, 3u ) << call;
		EXPECT_EQ ( range.mLast, 5u ) << call;
	}
}

//----------------------------------------------------------------//
// Without an index buffer a mesh deck draws every vertex for each index.
TEST_F ( KGEMeshTest, AMeshDeckWithoutIndicesDrawsEveryVertex ) {

	Script ( "deck = KGEMeshDeck.new () deck:setVertexBuffer ( square ) deck:reserve ( 2 )" );
	EXPECT_EQ ( Draws ( "deck", 2 ), Calls ({ "DrawArrays(0,0,4)", "DrawArrays(0,0,4)" }));
}

//----------------------------------------------------------------//
// A range's UV transform is the device's for its draw.
TEST_F ( KGEMeshTest, EachRangeDrawsWithItsUVTransform ) {

	Script (
		"deck = KGEMeshDeck.new () deck:setVertexBuffer ( square ) deck:setIndexBuffer ( six ) deck:reserve ( 2 )\n"
		"deck:setIndexRange ( 1, 1, 3 ) deck:setIndexRange ( 2, 4, 6 )\n"
		"uv = KGETransform.new () uv:setLoc ( 0.5, 0.25 ) deck:setUVTransform ( 2, uv )\n"
	);
	KGEMeshDeck* deck = Global < KGEMeshDeck >( "deck" );
	deck->Draw ( 2, nullptr );
	EXPECT_EQ ( mDevice->GetUVTransform ().m [ 12 ], 0.5f );
	EXPECT_EQ ( mDevice->GetUVTransform ().m [ 13 ], 0.25f );
	deck->Draw ( 1, nullptr );
	EXPECT_TRUE ( mDevice->GetUVTransform ().IsIdentity ());
}

//----------------------------------------------------------------//
// Range bounds are those of the vertices the range names; the maximum
// bounds cover every range and the origin. A mesh's bounds are its vertex
// buffer's, and they bound the prop that shows it.
TEST_F ( KGEMeshTest, BoundsComeFromTheVertices ) {

	Script (
		"far = Vertices { 2, 2, 0, 0, 3, 2, 0, 0, 3, 4, 0, 0, 2, 4, 0, 0 }\n"
		"deck = KGEMeshDeck.new () deck:setVertexBuffer ( far ) deck:setIndexBuffer ( six ) deck:reserve ( 2 )\n"
		"deck:setIndexRange ( 1, 1, 3 ) deck:setIndexRange ( 2, 4, 6 )\n"
		"mesh = KGEMesh.new () mesh:setVertexBuffer ( far )\n"
		"prop = KGEProp.new () prop:setDeck ( mesh )\n"
	);
	KGEMeshDeck* deck = Global < KGEMeshDeck >( "deck" );
	USBox first = deck->GetBounds ( 1, nullptr );
	EXPECT_NEAR ( first.mMin.mX, 2.0f, 1e-5 );
	EXPECT_NEAR ( first.mMax.mY, 4.0f, 1e-5 );
	EXPECT_NEAR ( deck->GetBounds ( 2, nullptr ).mMax.mX, 3.0f, 1e-5 );

	USBox all = deck->GetMaxBounds ();
	EXPECT_LE ( all.mMin.mX, -3.0f ) << "the mirror image is grown in";
	EXPECT_GE ( all.mMax.mY, 4.0f );

	Script ( "x0, y0, z0, x1, y1, z1 = prop:getBounds ()" );
	EXPECT_EQ ( Text ( "string.format ( '%.3f %.3f %.3f %.3f', x0, y0, x1, y1 )" ), "2.000 2.000 3.000 4.000" );
}

} // namespace
