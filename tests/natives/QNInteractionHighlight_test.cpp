/*
 * Checks the ring geometry made for a highlight, both through the script call
 * QNKavo.fillInteractionHighlightBuffers and through QNInteractionHighlight::Build directly. The
 * fixture's SetUp makes two buffers and a square outline as script globals; its tests run scripts
 * that fill the buffers, then read the raw contents back with Vertices and Indices. A ring has r =
 * points times subdivisions vertices, and the expected sizes follow from it: 1 + 2r vertices and
 * 9r indices. The host's list of errors tells a refused call from one that went through.
 */
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "natives/Src/AKUQNKavo.h"
#include "natives/Src/QNInteractionHighlight.h"
#include "sim_host/SimTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Vertices casts the vertex buffer's bytes to this type, so the format declared in SetUp, two
// floats of coordinate and two of UV, has to match its layout.
typedef QNInteractionHighlight::Vertex Vertex;

//----------------------------------------------------------------//
std::vector < QNInteractionHighlight::Point > Points ( const std::vector < USMetaVec2D < float >>& locs ) {
	std::vector < QNInteractionHighlight::Point > points;
	for ( const USMetaVec2D < float >& loc : locs ) {
		points.push_back ({ loc, true });
	}
	return points;
}

//----------------------------------------------------------------//
// Buffers that scripts fill through QNKavo: "vertices" of four floats a
// vertex and "indices".
class QNInteractionHighlightLua : public ::testing::Test {
protected:

	// Constructed before SetUp, which registers the natives and runs scripts in the context it
	// provides.
	SimTestHost     mHost;

	void SetUp () override {
		AKUQNKavoInit ();
		// The objects are globals because later scripts and GlobalObject find them by name. The
		// square starts at (0, -1) rather than (1, 0), so a build that kept the table's order
		// would fail the ring test.
		AKURunString (
			"format = KGEVertexFormat.new ()\n"
			"format:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 2 ) format:declareUV ( 2, KGEVertexFormat.GL_FLOAT, 2 )\n"
			"vertices = KGEVertexBuffer.new () vertices:setFormat ( format )\n"
			"indices = KGEIndexBuffer.new ()\n"
			"square = {{ 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, 0 }}\n" );
	}

	std::vector < Vertex > Vertices () {
		KGEVertexBuffer* buffer = SimTestHost::GlobalObject < KGEVertexBuffer >( "vertices" );
		u32 count = buffer ? ( u32 )( buffer->GetStream ().GetLength () / sizeof ( Vertex )) : 0;
		// The bytes are only fetched when there is a whole vertex; otherwise null plus 0 gives an
		// empty vector, which the tests compare like any other size.
		const Vertex* first = count ? ( const Vertex* )buffer->GetBytes () : nullptr;
		return std::vector < Vertex >( first, first + count );
	}

	std::vector < u16 > Indices () {
		KGEIndexBuffer* buffer = SimTestHost::GlobalObject < KGEIndexBuffer >( "indices" );
		if ( !buffer || !buffer->GetIndexCount ()) return {};
		return std::vector < u16 >( buffer->GetIndices (), buffer->GetIndices () + buffer->GetIndexCount ());
	}
};

//----------------------------------------------------------------//
// Four points in any order: the centre, inner and outer rings at 0.75 and
// 1.15 times the points from (1, 0) round, a quarter turn apart, and a fan
// and a band of triangles.
TEST_F ( QNInteractionHighlightLua, ASquareMakesNineVerticesAndThirtySixIndices ) {

	// The two nils select the default scales, which the values below expect to be 0.75 and 1.15.
	AKURunString ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, nil, nil, 1, 0, square )" );
	// The streamed message is evaluated only on failure, so front () is not called on an empty
	// list.
	ASSERT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();

	// Columns are x, y and U. U is the fraction of a turn from (1, 0): the point (0, 1) is a
	// quarter round, hence 0.25.
	const float ring [ 4 ][ 3 ] = {{ 1, 0, 0 }, { 0, 1, 0.25f }, { -1, 0, 0.5f }, { 0, -1, 0.75f }};
	std::vector < Vertex > vertices = Vertices ();
	ASSERT_EQ ( vertices.size (), 9u );
	EXPECT_FLOAT_EQ ( vertices [ 0 ].mX, 0.0f );
	EXPECT_FLOAT_EQ ( vertices [ 0 ].mU + vertices [ 0 ].mV, 0.0f );
	for ( u32 i = 0; i < 4; ++i ) {
		for ( u32 outer = 0; outer < 2; ++outer ) {
			// Vertex 0 is the centre, 1 to 4 the inner ring, 5 to 8 the outer. For i = 2 and outer
			// = 1 the index is 1 + 2 + 4 = 7, the outer point at (-1.15, 0).
			const Vertex& vertex = vertices [ 1 + i + 4 * outer ];
			float scale = outer ? 1.15f : 0.75f;
			EXPECT_NEAR ( vertex.mX, ring [ i ][ 0 ] * scale, 1e-6f ) << i << outer;
			EXPECT_NEAR ( vertex.mY, ring [ i ][ 1 ] * scale, 1e-6f ) << i << outer;
			EXPECT_NEAR ( vertex.mU, ring [ i ][ 2 ], 1e-6f ) << i << outer;
			// V is the ring's scale over the outer scale: 0.75 / 1.15 = 0.6521739 inside and 1
			// outside.
			EXPECT_FLOAT_EQ ( vertex.mV, outer ? 1.0f : 0.6521739f ) << i << outer;
		}
	}
	// The first 12 indices are the fan, the centre with two neighbouring inner vertices. The other
	// 24 are two triangles a side, joining inner vertex k to outer vertex k + 4; the last side
	// wraps from 4 and 8 back to 1 and 5.
	EXPECT_EQ ( Indices (), std::vector < u16 >({
		0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1,
		1, 2, 6, 6, 5, 1, 2, 3, 7, 7, 6, 2, 3, 4, 8, 8, 7, 3, 4, 1, 5, 5, 8, 4 }));

	// the order of the points does not matter; so may the table come third
	std::vector < Vertex > first = vertices;
	AKURunString ( "QNKavo:fillInteractionHighlightBuffers ( vertices, indices, 0.75, 1.15, 0, -1, {{ 1, 0 }, { 0, 1 }, { 0, -1 }, { -1, 0 }})" );
	// A blend of -3 has to give the same rings as blend 0, to within 1e-6.
	AKURunString ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, 0.75, 1.15, 1, -3, square )" );
	vertices = Vertices ();
	ASSERT_EQ ( vertices.size (), first.size ());
	for ( u32 i = 0; i < vertices.size (); ++i ) {
		EXPECT_NEAR ( vertices [ i ].mX, first [ i ].mX, 1e-6f );
		EXPECT_NEAR ( vertices [ i ].mY, first [ i ].mY, 1e-6f );
	}
	// Only the sizes are compared here: with the numbers left out the default blend applies, and
	// its rings need not be those of blend 0.
	AKURunString ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, square )" );
	EXPECT_EQ ( Vertices ().size (), 9u );
	EXPECT_EQ ( Indices ().size (), 36u );
	EXPECT_TRUE ( mHost.GetErrors ().empty ());
}

//----------------------------------------------------------------//
// Blend 1 puts the rings on circles of the box's mean side (2.5 here) about
// the centre; subdivisions put points a third and two thirds of the way
// between samples, the last pair wrapping round.
TEST ( QNInteractionHighlight, BlendAndSubdivisionsShapeTheRings ) {

	std::vector < Vertex > vertices;
	std::vector < u16 > indices;
	QNInteractionHighlight::Settings settings;
	settings.mBlend = 1.0f;
	// The box is 3 wide (-1 to 2) and 2 high (-1 to 1), so the mean side is 2.5 and the radii are
	// 1.875 inside and 2.875 outside. They are measured from vertex 0, which leaves the centre's
	// own position open.
	ASSERT_TRUE ( QNInteractionHighlight::Build ( Points ({{ 0, -1 }, { -1, 0 }, { 0, 1 }, { 2, 0.5f }, { 1, -0.5f }}), settings, vertices, indices ));
	ASSERT_EQ ( vertices.size (), 11u );
	const Vertex centre = vertices [ 0 ];
	for ( u32 i = 1; i < 11; ++i ) {
		float radius = hypotf ( vertices [ i ].mX - centre.mX, vertices [ i ].mY - centre.mY );
		EXPECT_NEAR ( radius, i <= 5 ? 2.5f * 0.75f : 2.5f * 1.15f, 1e-5f ) << i;
	}

	settings.mBlend = 0.0f;
	settings.mSubdivisions = 3;
	// The vectors still hold the first build's geometry; the exact sizes below require Build to
	// replace it, not append.
	ASSERT_TRUE ( QNInteractionHighlight::Build ( Points ({{ 0, -1 }, { -1, 0 }, { 0, 1 }, { 1, 0 }}), settings, vertices, indices ));
	// Four points times three subdivisions give rings of 12: 1 + 2 x 12 = 25 vertices and 9 x 12 =
	// 108 indices.
	ASSERT_EQ ( vertices.size (), 25u );
	ASSERT_EQ ( indices.size (), 108u );
	// the inner ring runs (1, 0), 2/3 (1, 0) + 1/3 (0, 1), ... scaled by 0.75
	const float expected [ 12 ][ 2 ] = {
		{ 1, 0 }, { 2 / 3.0f, 1 / 3.0f }, { 1 / 3.0f, 2 / 3.0f }, { 0, 1 }, { -1 / 3.0f, 2 / 3.0f }, { -2 / 3.0f, 1 / 3.0f },
		{ -1, 0 }, { -2 / 3.0f, -1 / 3.0f }, { -1 / 3.0f, -2 / 3.0f }, { 0, -1 }, { 1 / 3.0f, -2 / 3.0f }, { 2 / 3.0f, -1 / 3.0f },
	};
	for ( u32 i = 0; i < 12; ++i ) {
		EXPECT_NEAR ( vertices [ 1 + i ].mX, expected [ i ][ 0 ] * 0.75f, 1e-5f ) << i;
		EXPECT_NEAR ( vertices [ 1 + i ].mY, expected [ i ][ 1 ] * 0.75f, 1e-5f ) << i;
	}
}

//----------------------------------------------------------------//
// Degenerate outlines give finite geometry: every point on the centre, a
// single point, points that are no tables.
TEST_F ( QNInteractionHighlightLua, DegenerateOutlinesGiveFiniteGeometry ) {

	struct Case {
		const char*     mPoints;
		u32             mVertices;
		u32             mIndices;
		// Whether the call is expected to add to the host's errors; geometry is expected either
		// way.
		bool            mReported;
	};
	// An element that is no table still counts as a point: the row with 'a' and true has four
	// elements, so 1 + 2 x 4 = 9 vertices and 9 x 4 = 36 indices. Only the row with bad
	// coordinates inside its tables is to be reported.
	const Case cases [] = {
		{ "{}",                                     1,  0,  false },
		{ "{{ 2, 3 }, { 2, 3 }, { 2, 3 }}",         7,  27, false },
		{ "{{ 5, 5 }}",                             3,  9,  false },
		{ "{ 'a', { 1, 0 }, true, { 0, 1 }}",       9,  36, false },
		{ "{{ 1, 'x' }, { 0, 1, 2 }, { 0 / 0, 1 }}", 7, 27, true },
	};
	for ( const Case& test : cases ) {
		// Errors pile up over the loop, so each case is judged by growth, not by whether the list
		// is empty.
		size_t before = mHost.GetErrors ().size ();
		AKURunString (( std::string ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, 0.75, 1.15, 1, 0.5, " ) + test.mPoints + " )" ).c_str ());
		EXPECT_EQ ( mHost.GetErrors ().size () > before, test.mReported ) << test.mPoints;
		std::vector < Vertex > vertices = Vertices ();
		EXPECT_EQ ( vertices.size (), test.mVertices ) << test.mPoints;
		EXPECT_EQ ( Indices ().size (), test.mIndices ) << test.mPoints;
		for ( const Vertex& vertex : vertices ) {
			EXPECT_TRUE ( std::isfinite ( vertex.mX ) && std::isfinite ( vertex.mY ) && std::isfinite ( vertex.mU ) && std::isfinite ( vertex.mV )) << test.mPoints;
		}
	}
}

//----------------------------------------------------------------//
// A number before the points that is no number, or not finite, reads as
// the default, silently: the geometry of the call without it. Subdivisions
// are 16 bits, and 0 is taken as 1.
TEST_F ( QNInteractionHighlightLua, BadNumbersReadAsTheirDefaults ) {

	// The baseline: nil for all four numbers. The cases below must reproduce its X and U exactly,
	// since they should feed the same values into the same arithmetic.
	AKURunString ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, nil, nil, nil, nil, square )" );
	const std::vector < Vertex > expected = Vertices ();
	ASSERT_EQ ( expected.size (), 9u );

	// Each string fills the inner scale, outer scale, subdivisions and blend, in that order. The
	// last row spells out three of the defaults, so it also pins them to 0.75, 1.15 and 0.15.
	const char* cases [] = {
		"0 / 0, 1 / 0, 2 ^ 40, -1 / 0",
		"'x', {}, 'y', true",
		"nil, nil, 65536, nil",
		"0.75, 1.15, 'a', 0.15",
	};
	for ( const char* numbers : cases ) {
		// Both buffers are emptied first, otherwise a call that wrote nothing would pass on the
		// geometry of the case before.
		AKURunString ( "vertices:reserve ( 0 ) indices:reserve ( 0 )" );
		ASSERT_TRUE ( Vertices ().empty () && Indices ().empty ());
		AKURunString (( std::string ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, " ) + numbers + ", square )" ).c_str ());
		std::vector < Vertex > vertices = Vertices ();
		ASSERT_EQ ( vertices.size (), expected.size ()) << numbers;
		for ( size_t i = 0; i < vertices.size (); ++i ) {
			EXPECT_EQ ( vertices [ i ].mX, expected [ i ].mX ) << numbers;
			EXPECT_EQ ( vertices [ i ].mU, expected [ i ].mU ) << numbers;
		}
		EXPECT_EQ ( Indices ().size (), 36u ) << numbers;
	}
	EXPECT_TRUE ( mHost.GetErrors ().empty ()) << mHost.GetErrors ().front ();
}

//----------------------------------------------------------------//
// Refused calls are logged and leave both buffers as they were.
TEST_F ( QNInteractionHighlightLua, RefusedCallsWriteNothing ) {

	// Leaves a known 9 vertices and 36 indices in the buffers, the sizes that must survive each
	// refused call.
	AKURunString ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, square )" );
	// One vertex buffer has no format, the other a single coordinate of three floats in place of
	// four floats a vertex. The 40000 points would need 80001 vertices, more than 16-bit indices
	// can reach.
	AKURunString (
		"bare = KGEVertexBuffer.new ()\n"
		"wide = KGEVertexBuffer.new () local format = KGEVertexFormat.new () format:declareCoord ( 1, KGEVertexFormat.GL_FLOAT, 3 ) wide:setFormat ( format )\n"
		"many = {} for i = 1, 40000 do many [ i ] = { math.cos ( i ), math.sin ( i )} end\n" );
	const char* cases [] = {
		"QNKavo.fillInteractionHighlightBuffers ( bare, indices, square )",
		"QNKavo.fillInteractionHighlightBuffers ( wide, indices, square )",
		"QNKavo.fillInteractionHighlightBuffers ( vertices, nil, square )",
		"QNKavo.fillInteractionHighlightBuffers ( nil, indices, square )",
		"QNKavo.fillInteractionHighlightBuffers ( vertices, indices )",
		"QNKavo.fillInteractionHighlightBuffers ( vertices, indices, square, 1 )",
		// 4 x 16385 wraps a 16-bit product to 4; 4 x 8192 is one past the largest ring
		"QNKavo.fillInteractionHighlightBuffers ( vertices, indices, 0.75, 1.15, 16385, 0, square )",
		"QNKavo.fillInteractionHighlightBuffers ( vertices, indices, 0.75, 1.15, 8192, 0, square )",
		"QNKavo.fillInteractionHighlightBuffers ( vertices, indices, many )",
	};
	// The error count matters as much as the sizes: a ring of 4 x 16385 wrapped to 4 would again
	// give 9 vertices and 36 indices, and only the missing error would show it.
	for ( const char* script : cases ) {
		size_t before = mHost.GetErrors ().size ();
		AKURunString ( script );
		EXPECT_GT ( mHost.GetErrors ().size (), before ) << script;
		EXPECT_EQ ( Vertices ().size (), 9u ) << script;
		EXPECT_EQ ( Indices ().size (), 36u ) << script;
	}

	// the largest ring fits
	AKURunString ( "QNKavo.fillInteractionHighlightBuffers ( vertices, indices, 0.75, 1.15, 4681, 0, { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 }, { 1, 1 }, { 2, 2 }, { 3, 3 }} )" );
	// Seven points times 4681 make a ring of 32767, so 65535 vertices with 65534 as the last
	// index. One more ring vertex would need index 65536, which a u16 cannot hold.
	EXPECT_EQ ( Vertices ().size (), 2u * 7 * 4681 + 1 );
	std::vector < u16 > indices = Indices ();
	ASSERT_EQ ( indices.size (), 9u * 7 * 4681 );
	EXPECT_EQ ( *std::max_element ( indices.begin (), indices.end ()), 2 * 7 * 4681 );
}

} // namespace
