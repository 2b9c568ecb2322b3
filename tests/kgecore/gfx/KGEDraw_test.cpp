#include "kgecore/anim/KGEAnimCurve.h"
#include "kgecore/gfx/KGEDraw.h"
#include "support/GfxDeviceFixture.h"

#include <cstring>
#include <optional>

namespace {

typedef KGEDraw::Vec2 Vec2;
typedef KGEDraw::Vec3 Vec3;

// One glDrawArrays: its mode and the x, y of its vertices.
struct Draw {
	GLenum              mMode;
	std::vector < Vec2 > mPoints;
};

// A segment or triangle of a drawn primitive, corners in drawing order.
typedef std::vector < std::pair < float, float >> Piece;

//----------------------------------------------------------------//
// The segments or triangles a primitive of the mode shows, in order, with
// each strip triangle's corners in its facing order.
std::vector < Piece > Pieces ( GLenum mode, const std::vector < Vec2 >& v ) {

	auto at = [ & ]( size_t i ) { return std::make_pair ( v [ i ].mX, v [ i ].mY ); };
	std::vector < Piece > pieces;
	size_t n = v.size ();
	switch ( mode ) {
		case GL_LINE_STRIP:
		case GL_LINE_LOOP:
			for ( size_t i = 0; i + 1 < n; ++i ) pieces.push_back ({ at ( i ), at ( i + 1 )});
			if (( mode == GL_LINE_LOOP ) && ( n > 1 )) pieces.push_back ({ at ( n - 1 ), at ( 0 )});
			break;
		case GL_TRIANGLE_FAN:
			for ( size_t i = 1; i + 1 < n; ++i ) pieces.push_back ({ at ( 0 ), at ( i ), at ( i + 1 )});
			break;
		case GL_TRIANGLE_STRIP:
			for ( size_t i = 0; i + 2 < n; ++i ) {
				pieces.push_back (( i % 2 ) ? Piece { at ( i + 1 ), at ( i ), at ( i + 2 )} : Piece { at ( i ), at ( i + 1 ), at ( i + 2 )});
			}
			break;
	}
	return pieces;
}

//----------------------------------------------------------------//
// Immediate drawing over the recorder, every draw of a test kept.
class KGEDrawTest : public GfxDeviceFixture {
protected:

	// Scripts here draw as a script deck's callback does, while a frame renders.
	std::optional < KGEDraw::DrawPass > mDrawPass;

	static std::vector < Draw >& Draws () { static std::vector < Draw > draws; return draws; }
	static GLRecorder*& Recorder () { static GLRecorder* recorder = nullptr; return recorder; }
	static decltype ( g_kgeGL.DrawArrays )& Recorded () { static decltype ( g_kgeGL.DrawArrays ) recorded = nullptr; return recorded; }

	void SetUp () override {
		GfxDeviceFixture::SetUp ();
		this->OpenContext ( 200, 150 );
		RegisterClass < KGEDraw >();
		RegisterClass < KGEAnimCurve >();
		RegisterLogFunctions ();
		KGEGlobals::GetOrCreate < KGEDraw >();

		Draws ().clear ();
		Recorder () = mGL.get ();
		Recorded () = g_kgeGL.DrawArrays;
		g_kgeGL.DrawArrays = []( GLenum mode, GLint first, GLsizei count ) {
			Recorded ()( mode, first, count );
			const std::vector < unsigned char >& bytes = Recorder ()->mDrawn;
			Draw draw { mode, {}};
			for ( size_t at = 0; at + 20 <= bytes.size (); at += 20 ) {
				float xy [ 2 ];
				memcpy ( xy, &bytes [ at ], sizeof ( xy ));
				draw.mPoints.push_back ( Vec2 { xy [ 0 ], xy [ 1 ]});
			}
			Draws ().push_back ( draw );
		};
		KGEDraw::Bind ();
		mDrawPass.emplace ();
	}

	void TearDown () override {
		mDrawPass.reset ();
		GfxDeviceFixture::TearDown ();
	}

	// The reports holding the text.
	static int CountReports ( const std::string& text ) {
		int count = 0;
		for ( const LuaReports::ErrorReport& report : LuaReports::Errors ()) {
			count += report.mMessage.find ( text ) != std::string::npos ? 1 : 0;
		}
		for ( const std::string& line : LuaReports::Lines ()) {
			count += line.find ( text ) != std::string::npos ? 1 : 0;
		}
		return count;
	}

	// Draws what is left in the batch.
	static const std::vector < Draw >& Drawn () {
		KGEGfxDevice::Get ()->Flush ();
		return Draws ();
	}

	// The pieces of every draw, in order.
	static std::vector < Piece > DrawnPieces () {
		std::vector < Piece > pieces;
		for ( const Draw& draw : Drawn ()) {
			std::vector < Piece > more = Pieces ( draw.mMode, draw.mPoints );
			pieces.insert ( pieces.end (), more.begin (), more.end ());
		}
		return pieces;
	}
};

//----------------------------------------------------------------//
// Script calls and the one draw each makes, vertex by vertex.
TEST_F ( KGEDrawTest, ScriptCallsDrawTheirPrimitives ) {

	struct Case {
		const char*         mScript;
		GLenum              mMode;
		std::vector < Vec2 > mPoints;
	};
	const Case cases [] = {
		{ "KGEDraw.drawCircle ( 0, 0, 2, 4 )",           GL_LINE_LOOP,       {{ 0, -2 }, { -2, 0 }, { 0, 2 }, { 2, 0 }}},
		{ "KGEDraw.fillEllipse ( 1, 1, 2, 1, 4 )",       GL_TRIANGLE_FAN,    {{ 1, 0 }, { -1, 1 }, { 1, 2 }, { 3, 1 }}},
		{ "KGEDraw.drawPoints ( 1, 2, 3, 4, 5 )",        GL_POINTS,          {{ 1, 2 }, { 3, 4 }}},
		{ "KGEDraw.drawLine ({ 1, 2, 3, 4, 5, 6 })",     GL_LINE_STRIP,      {{ 1, 2 }, { 3, 4 }, { 5, 6 }}},
		{ "KGEDraw.drawLine ( 'a', 2, 3, {})",           GL_LINE_STRIP,      {}},
		{ "KGEDraw.drawLine ( 'a', 2, 3, 4 )",           GL_LINE_STRIP,      {{ 0, 2 }, { 3, 4 }}},
		{ "KGEDraw.fillFan ( 0, 0, 1, 0, 1, 1 )",        GL_TRIANGLE_FAN,    {{ 0, 0 }, { 1, 0 }, { 1, 1 }}},
		{ "KGEDraw.fillRect ( 2, 3, 0, 1 )",             GL_TRIANGLE_STRIP,  {{ 2, 3 }, { 0, 3 }, { 2, 1 }, { 0, 1 }}},
		{ "KGEDraw.drawRect ( 0, 0, 2, 1 )",             GL_LINE_LOOP,       {{ 0, 0 }, { 2, 0 }, { 2, 1 }, { 0, 1 }}},
		{ "KGEDraw.drawRay ( 0, 0.5, 1, 0 )",            GL_LINES,           {{ -1, 0.5f }, { 1, 0.5f }}},
		{ "KGEDraw.drawRay ( 0, 0, 1, 1 )",              GL_LINES,           {{ -1, -1 }, { 1, 1 }}},
		{ "KGEDraw.drawBoxOutline ( 0, 0, 0, 1, 1, 1 )", GL_LINES,           {
			{ 0, 0 }, { 1, 0 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 0 }, { 1, 1 }, { 0, 1 }, { 1, 1 }, { 1, 0 }, { 1, 1 }, { 1, 1 },
			{ 1, 0 }, { 1, 1 }, { 1, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0, 1 }, { 0, 1 }, { 0, 0 }, { 1, 0 }, { 0, 0 }, { 0, 1 }}},
	};
	for ( const Case& test : cases ) {
		Draws ().clear ();
		Script ( test.mScript );
		const std::vector < Draw >& drawn = Drawn ();
		if ( test.mPoints.empty ()) {
			EXPECT_TRUE ( drawn.empty ()) << test.mScript;
			continue;
		}
		ASSERT_EQ ( drawn.size (), 1u ) << test.mScript;
		EXPECT_EQ ( drawn [ 0 ].mMode, test.mMode ) << test.mScript;
		ASSERT_EQ ( drawn [ 0 ].mPoints.size (), test.mPoints.size ()) << test.mScript;
		for ( size_t i = 0; i < test.mPoints.size (); ++i ) {
			EXPECT_NEAR ( drawn [ 0 ].mPoints [ i ].mX, test.mPoints [ i ].mX, 1e-5f ) << test.mScript << " vertex " << i;
			EXPECT_NEAR ( drawn [ 0 ].mPoints [ i ].mY, test.mPoints [ i ].mY, 1e-5f ) << test.mScript << " vertex " << i;
		}
	}
}

//----------------------------------------------------------------//
// Calls that draw nothing, and the refused ones with their log lines.
TEST_F ( KGEDrawTest, EmptyAndRefusedShapesDrawNothing ) {

	struct Case {
		const char*     mScript;
		const char*     mLogged;
	};
	const Case cases [] = {
		{ "KGEDraw.drawCircle ( 0, 0, 1, 0 )",          "" },
		{ "KGEDraw.drawRay ( 0, 0, 0, 0 )",             "" },
		{ "KGEDraw.drawRay ( 5, 5, 1, 0 )",             "" },
		{ "KGEDraw.drawPoints ( 1 )",                   "" },
		{ "KGEDraw.drawAnimCurve ( 'curve' )",          "" },
		{ "KGEDraw.drawAnimCurve ( KGEAnimCurve.new ())", "" },
		{ "KGEDraw.fillCircle ( 0, 0, 1, 4000000000 )", "an ellipse of 4000000000 steps was refused" },
	};
	for ( const Case& test : cases ) {
		Draws ().clear ();
		Script ( std::string ( "clearLog () " ) + test.mScript );
		EXPECT_TRUE ( Drawn ().empty ()) << test.mScript;
		EXPECT_TRUE ( Logged ( test.mLogged )) << test.mScript;
	}
}

//----------------------------------------------------------------//
// Mended: a loop, strip or fan longer than one batch continues across
// flushes, and the pieces drawn are exactly those of the one primitive.
TEST_F ( KGEDrawTest, LongPrimitivesContinueAcrossBatches ) {

	const u32 count = 4001;    // two and a half batches of 20-byte vertices
	std::vector < Vec3 > points ( count );
	std::vector < Vec2 > flat ( count );
	for ( u32 i = 0; i < count; ++i ) {
		points [ i ] = Vec3 {( float )i, ( float )( i * i % 97 ), 0.0f };
		flat [ i ] = Vec2 { points [ i ].mX, points [ i ].mY };
	}
	for ( GLenum mode : { GL_LINE_STRIP, GL_LINE_LOOP, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP }) {
		Draws ().clear ();
		LuaReports::Lines ().clear ();
		KGEDraw::DrawPrimitive ( points.data (), count, mode );
		EXPECT_GT ( Drawn ().size (), 2u ) << mode;
		EXPECT_EQ ( DrawnPieces (), Pieces ( mode, flat )) << mode;
		EXPECT_FALSE ( Logged ( "does not fit" )) << mode;
	}
}

//----------------------------------------------------------------//
// A script's long point list and a fine circle draw whole.
TEST_F ( KGEDrawTest, LongScriptListsAndFineCirclesDrawWhole ) {

	Script ( "local t = {} for i = 1, 6000 do t [ i ] = i end KGEDraw.fillFan ( t )" );
	EXPECT_EQ ( DrawnPieces ().size (), 2998u );
	Draws ().clear ();
	Script ( "KGEDraw.drawCircle ( 0, 0, 10, 5000 )" );
	EXPECT_EQ ( DrawnPieces ().size (), 5000u );
	EXPECT_FALSE ( Logged ( "does not fit" ));
}

//----------------------------------------------------------------//
TEST_F ( KGEDrawTest, VertexArraysDropAPartialPrimitive ) {

	const Vec2 points [ 7 ] = {{ 0, 0 }, { 1, 0 }, { 1, 1 }, { 2, 0 }, { 3, 0 }, { 3, 1 }, { 9, 9 }};
	KGEDraw::DrawVertexArray ( points, 7, 0xff0000ff, GL_TRIANGLES );
	ASSERT_EQ ( Drawn ().size (), 1u );
	EXPECT_EQ ( Drawn ()[ 0 ].mPoints, std::vector < Vec2 >( points, points + 6 ));
	EXPECT_EQ ( mDevice->GetFinalColor32 (), 0xff0000ffu );
}

//----------------------------------------------------------------//
// Edges 1 (xMin) and 8 (yMax) of a rectangle given corners reversed.
TEST_F ( KGEDrawTest, RectEdgesDrawInTheirOrder ) {

	USRect rect;
	rect.Init ( 4.0f, 3.0f, 1.0f, 2.0f );
	KGEDraw::DrawRectEdges ( rect, 1 | 8 );
	ASSERT_EQ ( Drawn ().size (), 1u );
	EXPECT_EQ ( Drawn ()[ 0 ].mPoints, ( std::vector < Vec2 > {{ 1, 2 }, { 1, 3 }, { 1, 3 }, { 4, 3 }}));
}

//----------------------------------------------------------------//
// A linear curve (mode 3) draws (time since its first key, value) at each
// step and its end.
TEST_F ( KGEDrawTest, AnimCurvesDrawTheirValues ) {

	Script ( "curve = KGEAnimCurve.new () curve:setCurve ( 3, {{ 1, 0 }, { 3, 4 }}) KGEDraw.drawAnimCurve ( curve, 4 )" );
	ASSERT_EQ ( Drawn ().size (), 1u );
	EXPECT_EQ ( Drawn ()[ 0 ].mMode, ( GLenum )GL_LINE_STRIP );
	EXPECT_EQ ( Drawn ()[ 0 ].mPoints, ( std::vector < Vec2 > {{ 0, 0 }, { 0.5f, 0 }, { 1, 0 }, { 1.5f, 1 }, { 2, 2 }}));
}

//----------------------------------------------------------------//
// Outside a draw pass a call is reported once per function and frame, with
// the script's place; inside one, not at all. What it writes stays as it was.
TEST_F ( KGEDrawTest, CallsOutsideADrawPassAreReportedOncePerFunctionAndFrame ) {

	const std::string fillRect = "KGEDraw.fillRect: called outside a draw pass";
	const std::string drawLine = "KGEDraw.drawLine: called outside a draw pass";
	mDrawPass.reset ();
	LuaReports::Errors ().clear ();
	LuaReports::Lines ().clear ();

	Script ( "KGEDraw.fillRect ( 0, 0, 1, 1 ) KGEDraw.fillRect ( 0, 0, 1, 1 ) KGEDraw.drawLine ( 0, 0, 1, 1 )" );
	EXPECT_EQ ( CountReports ( fillRect ), 1 );
	EXPECT_EQ ( CountReports ( drawLine ), 1 );
	EXPECT_EQ ( CountReports ( "draws only inside a draw callback" ), 2 );
	EXPECT_EQ ( Drawn ().size (), 3u );

	mDevice->SetRenderCounter ( mDevice->GetRenderCounter () + 1 );
	Script ( "KGEDraw.fillRect ( 0, 0, 1, 1 )" );
	EXPECT_EQ ( CountReports ( fillRect ), 2 );
	EXPECT_EQ ( CountReports ( drawLine ), 1 );

	mDevice->SetRenderCounter ( mDevice->GetRenderCounter () + 1 );
	{
		KGEDraw::DrawPass pass;
		Script ( "KGEDraw.fillRect ( 0, 0, 1, 1 ) KGEDraw.drawLine ( 0, 0, 1, 1 )" );
	}
	EXPECT_EQ ( CountReports ( fillRect ), 2 );
	EXPECT_EQ ( CountReports ( drawLine ), 1 );
}

} // namespace
