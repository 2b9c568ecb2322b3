/*
 * Turns lines, points, ellipses, rectangles, boxes and textured quads into vertices in the
 * graphics device's batch. Bind has to come first, since the line and fill methods choose no
 * shader or vertex format themselves; DrawTexture sets up its own and ends by calling Bind. Shapes
 * end either in DrawLine, for separate segments, or in DrawPrimitive, which cuts long runs and
 * writes them through WriteRun. The Lua functions read their arguments, warn when no DrawPass is
 * alive, and then call the same C++ methods. Text is passed on to the functions behind
 * sTextDrawer.
 */
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEDrawableCurve.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEShaderMgr.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/gfx/KGEVertexFormatMgr.h"
#include "kgecore/node/KGENode.h"
#include "uslscore/math/USBox.h"
#include "uslscore/math/USQuad.h"
#include "uslscore/math/USRect.h"
#include "zlcore/ZLAssert.h"

#include <algorithm>
#include <cmath>

namespace {

typedef KGEDraw::Vec2 Vec2;
typedef KGEDraw::Vec3 Vec3;

// Position (four floats) and packed colour.
const u32 VERTEX_SIZE = 20;
// Whole vertices that fit in one batch, rounded down. VERTEX_SIZE is 4 floats of 4 bytes plus 4
// bytes of colour, 20 in all, and has to agree with the XYZWC format that Bind selects.
const u32 BATCH_VERTICES = KGEGfxBatch::SIZE / VERTEX_SIZE;

//----------------------------------------------------------------//
void WriteVertex ( KGEGfxDevice& device, const Vec3& point ) {
	// Position before colour: the order in which the vertex format lays them out.
	device.WriteVertex ( point.mX, point.mY, point.mZ );
	device.WriteFinalColor4b ();
}

//----------------------------------------------------------------//
// The 2-D part of a matrix applied to a point, or (without translation) to a
// direction.
Vec2 MapPoint ( const USMatrix4x4& mtx, const Vec2& p ) {
	// The matrix is stored by columns, with the translation in elements 12 and 13. The point's z
	// counts as 0 and there is no divide by w, so the result is exact for matrices that leave w at
	// 1, such as an orthographic projection.
	return Vec2 { mtx.m [ 0 ] * p.mX + mtx.m [ 4 ] * p.mY + mtx.m [ 12 ], mtx.m [ 1 ] * p.mX + mtx.m [ 5 ] * p.mY + mtx.m [ 13 ]};
}

Vec2 MapDirection ( const USMatrix4x4& mtx, const Vec2& d ) {
	return Vec2 { mtx.m [ 0 ] * d.mX + mtx.m [ 4 ] * d.mY, mtx.m [ 1 ] * d.mX + mtx.m [ 5 ] * d.mY };
}

//----------------------------------------------------------------//
// The infinite line through p along d clipped to the rectangle; false when
// it misses. Crossings are taken with the x sides first, then with the y
// sides while fewer than two were found.
bool ClipLine ( const USRect& rect, const Vec2& p, const Vec2& d, Vec2& end0, Vec2& end1 ) {

	// A zero direction names no line.
	if (( d.mX == 0.0f ) && ( d.mY == 0.0f )) return false;
	// Lines parallel to a side are settled first, because the general case divides by both parts
	// of the direction.
	if ( d.mX == 0.0f ) {
		if (( p.mX < rect.mXMin ) || ( p.mX > rect.mXMax )) return false;
		end0 = Vec2 { p.mX, rect.mYMin };
		end1 = Vec2 { p.mX, rect.mYMax };
		return true;
	}
	if ( d.mY == 0.0f ) {
		if (( p.mY < rect.mYMin ) || ( p.mY > rect.mYMax )) return false;
		end0 = Vec2 { rect.mXMin, p.mY };
		end1 = Vec2 { rect.mXMax, p.mY };
		return true;
	}

	// At most three slots are filled: the y sides are tried only after the x sides gave fewer than
	// two.
	Vec2 found [ 4 ];
	u32 total = 0;
	// In the square from -1 to 1, the line through (0, 0) along (1, 2) has y -2 and 2 at the x
	// sides, so neither counts; the y sides then give (-0.5, -1) and (0.5, 1).
	for ( float x : { rect.mXMin, rect.mXMax }) {
		float y = p.mY + ( x - p.mX ) * d.mY / d.mX;
		if (( y >= rect.mYMin ) && ( y <= rect.mYMax )) found [ total++ ] = Vec2 { x, y };
	}
	// Without this test a diagonal through two corners would find each corner twice, once from an
	// x side and once from a y side.
	if ( total < 2 ) {
		for ( float y : { rect.mYMin, rect.mYMax }) {
			float x = p.mX + ( y - p.mY ) * d.mX / d.mY;
			if (( x >= rect.mXMin ) && ( x <= rect.mXMax )) found [ total++ ] = Vec2 { x, y };
		}
	}
	if ( total < 2 ) return false;
	// A line that just touches one corner, found from both of its sides, gives that corner as both
	// ends and still counts as a hit.
	end0 = found [ 0 ];
	end1 = found [ 1 ];
	return true;
}

//----------------------------------------------------------------//
USRect ClipSquare () {
	// GL's visible range in x and y after projection.
	USRect rect;
	rect.Init ( -1.0f, -1.0f, 1.0f, 1.0f );
	return rect;
}

//----------------------------------------------------------------//
// The device's view-projection and its inverse; false when it has none.
bool ViewProjection ( USMatrix4x4& mtx, USMatrix4x4& inverse ) {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return false;
	mtx = device->GetViewProjMatrix ();
	// A matrix that cannot be inverted also gives false, and the callers then draw nothing, as
	// they could not bring clipped ends back.
	return inverse.Inverse ( mtx );
}

//----------------------------------------------------------------//
// A clip-space segment drawn back in world space.
void DrawClipSegment ( const USMatrix4x4& inverse, const Vec2& end0, const Vec2& end1 ) {
	// DrawLine takes coordinates from before the view-projection, so the clipped ends go back
	// through the inverse first.
	KGEDraw::DrawLine ( MapPoint ( inverse, end0 ), MapPoint ( inverse, end1 ));
}

//----------------------------------------------------------------//
// Vertices a continued run repeats from the end of the run before.
u32 RunOverlap ( u32 primType ) {
	// A triangle strip's next triangle is built on the last two vertices; a line strip or a fan
	// needs just the last one, the fan's hub being written separately.
	return primType == GL_TRIANGLE_STRIP ? 2 : 1;
}

} // namespace

//================================================================//
// KGEDraw
//================================================================//

const KGEDraw::TextDrawer* KGEDraw::sTextDrawer = nullptr;

//----------------------------------------------------------------//
void KGEDraw::Bind () {

	// Call this before the line and fill methods, and again after other code has changed the
	// shader or the vertex format. Textures are unbound because these vertices carry colour but no
	// texture coordinates.
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->UnbindAllTextures ();
	device->UseBuiltInShader ( KGEShaderMgr::LINE_SHADER );
	device->UseVertexFormatPreset ( KGEVertexFormatMgr::XYZWC );
}

//----------------------------------------------------------------//
void KGEDraw::BeginDrawString ( float scale, KGEFont& font, float size, float shadowX, float shadowY ) {
	// The text functions come from a table that another layer installs. Until then the pointer is
	// null and the text calls do nothing.
	if ( sTextDrawer ) {
		sTextDrawer->mBeginDrawString ( scale, font, size, shadowX, shadowY );
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawAxisLines ( float x, float y, float axisX, float axisY, float spacing ) {

	// Draws the parallel lines that cross the axis at each multiple of spacing from (x, y). The
	// work is done in clip space: one step along the axis is mapped there, the four corners of the
	// view show which multiples can be seen, and each line is clipped and mapped back.
	USMatrix4x4 mtx;
	USMatrix4x4 inverse;
	if ( !ViewProjection ( mtx, inverse )) return;

	// The axis gives direction only; its length is divided out, so axis (0, 2) with spacing 10
	// makes a step of (0, 10).
	float length = sqrtf ( axisX * axisX + axisY * axisY );
	if ( length == 0.0f ) return;
	Vec2 p = MapPoint ( mtx, Vec2 { x, y });
	Vec2 a = MapDirection ( mtx, Vec2 { axisX * spacing / length, axisY * spacing / length });
	float c = sqrtf ( a.mX * a.mX + a.mY * a.mY );
	// Written as a negation so that a NaN length is refused along with zero. Below here c is the
	// step's length in clip space and can be divided by.
	if ( !( c > 0.0f )) return;
	Vec2 n { a.mX / c, a.mY / c };

	float lo = 0.0f;
	float hi = 0.0f;
	bool first = true;
	// The corners' distances along the axis, measured from p, give the range that the view covers;
	// lines outside it cannot be seen.
	for ( const Vec2& corner : { Vec2 { -1.0f, -1.0f }, Vec2 { 1.0f, -1.0f }, Vec2 { 1.0f, 1.0f }, Vec2 { -1.0f, 1.0f }}) {
		float projection = ( corner.mX - p.mX ) * n.mX + ( corner.mY - p.mY ) * n.mY;
		lo = first ? projection : std::min ( lo, projection );
		hi = first ? projection : std::max ( hi, projection );
		first = false;
	}
	// Clip space is two units wide: beyond a few thousand lines the spacing is
	// below a pixel, and a degenerate matrix must not spin here.
	double firstLine = std::trunc ( lo / c ) - 1.0;
	// trunc rounds towards zero, so the range is widened by one at each end to lose no line. With
	// an identity matrix, origin (0, 0), axis (1, 0) and spacing 0.5, lo and hi are -1 and 1 and
	// the range is -3 up to but not including 3. That is x from -1.5 to 1; ClipLine drops -1.5 and
	// five lines are drawn.
	double endLine = std::trunc ( hi / c ) + 1.0;
	if (( firstLine >= endLine ) || (( endLine - firstLine ) > MAX_STEPS )) return;

	const USRect square = ClipSquare ();
	// The axis direction turned by a quarter, which is the way the lines themselves run.
	const Vec2 perpendicular { n.mY, -n.mX };
	Vec2 q { p.mX + n.mX * c * ( float )firstLine, p.mY + n.mY * c * ( float )firstLine };
	// The counter is a double because firstLine can be far from zero when the origin lies well
	// outside the view.
	for ( double i = firstLine; i < endLine; i += 1.0 ) {
		Vec2 end0;
		Vec2 end1;
		if ( ClipLine ( square, q, perpendicular, end0, end1 )) {
			DrawClipSegment ( inverse, end0, end1 );
		}
		// The step is taken for missed lines too, so q stays on the multiple that i stands for.
		q.mX += a.mX;
		q.mY += a.mY;
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawBoxOutline ( const USBox& box ) {

	// Twelve edges: three from the minimum corner, three from the maximum corner, and the six that
	// touch neither.
	const float x0 = box.mMin.mX, y0 = box.mMin.mY, z0 = box.mMin.mZ;
	const float x1 = box.mMax.mX, y1 = box.mMax.mY, z1 = box.mMax.mZ;

	DrawLine ( x0, y0, z0, x1, y0, z0 );
	DrawLine ( x0, y0, z0, x0, y1, z0 );
	DrawLine ( x0, y0, z0, x0, y0, z1 );
	DrawLine ( x1, y1, z1, x0, y1, z1 );
	DrawLine ( x1, y1, z1, x1, y0, z1 );
	DrawLine ( x1, y1, z1, x1, y1, z0 );
	DrawLine ( x1, y0, z0, x1, y1, z0 );
	DrawLine ( x1, y0, z0, x1, y0, z1 );
	DrawLine ( x0, y1, z0, x1, y1, z0 );
	DrawLine ( x0, y1, z0, x0, y1, z1 );
	DrawLine ( x0, y0, z1, x1, y0, z1 );
	DrawLine ( x0, y0, z1, x0, y1, z1 );
}

//----------------------------------------------------------------//
// The perimeter from the bottom point through the left one.
void KGEDraw::DrawEllipse ( u32 primType, float x, float y, float xRad, float yRad, u32 steps ) {

	// Checked before the vector is made, so a huge step count from a script does not become a huge
	// allocation.
	if ( steps > MAX_STEPS ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEDraw: an ellipse of %u steps was refused (at most %u)", steps, MAX_STEPS );
		return;
	}
	std::vector < Vec3 > points ( steps );
	// With 0 steps this is infinite, but the loop then has no points to fill and DrawPrimitive
	// returns at once.
	float step = ( float )( 2.0 * M_PI / ( double )steps );
	// Sine goes with x and cosine with y, so an angle of pi is the bottom point. Four steps with
	// radius 1 round (0, 0) give (0, -1), (-1, 0), (0, 1) and (1, 0). The first point is not
	// repeated: a line loop closes itself, and a fan takes this point as its hub, which works
	// because the outline is convex.
	float angle = ( float )M_PI;
	for ( Vec3& point : points ) {
		point = Vec3 { x + xRad * sinf ( angle ), y + yRad * cosf ( angle ), 0.0f };
		angle += step;
	}
	DrawPrimitive ( points.data (), steps, primType );
}

//----------------------------------------------------------------//
void KGEDraw::DrawEllipseFill ( float x, float y, float xRad, float yRad, u32 steps ) {
	DrawEllipse ( GL_TRIANGLE_FAN, x, y, xRad, yRad, steps );
}

//----------------------------------------------------------------//
void KGEDraw::DrawEllipseFill ( const USRect& rect, u32 steps ) {
	float xRad = ( rect.mXMax - rect.mXMin ) / 2.0f;
	float yRad = ( rect.mYMax - rect.mYMin ) / 2.0f;
	// The rectangle becomes a centre and two radii: x from 0 to 4 and y from 0 to 2 gives centre
	// (2, 1) with radii 2 and 1.
	DrawEllipseFill ( rect.mXMin + xRad, rect.mYMin + yRad, xRad, yRad, steps );
}

//----------------------------------------------------------------//
void KGEDraw::DrawEllipseOutline ( float x, float y, float xRad, float yRad, u32 steps ) {
	DrawEllipse ( GL_LINE_LOOP, x, y, xRad, yRad, steps );
}

//----------------------------------------------------------------//
void KGEDraw::DrawEllipseOutline ( const USRect& rect, u32 steps ) {
	float xRad = ( rect.mXMax - rect.mXMin ) / 2.0f;
	float yRad = ( rect.mYMax - rect.mYMin ) / 2.0f;
	DrawEllipseOutline ( rect.mXMin + xRad, rect.mYMin + yRad, xRad, yRad, steps );
}

//----------------------------------------------------------------//
void KGEDraw::DrawLine ( float x0, float y0, float z0, float x1, float y1, float z1 ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	// The other DrawLine overloads end here. Each segment is a primitive of its own, so separate
	// calls are never joined.
	device->BeginPrim ( GL_LINES );
	WriteVertex ( *device, Vec3 { x0, y0, z0 });
	WriteVertex ( *device, Vec3 { x1, y1, z1 });
	device->EndPrim ();
}

//----------------------------------------------------------------//
void KGEDraw::DrawLine ( float x0, float y0, float x1, float y1 ) {
	DrawLine ( x0, y0, 0.0f, x1, y1, 0.0f );
}

//----------------------------------------------------------------//
void KGEDraw::DrawLine ( const Vec3& v0, const Vec3& v1 ) {
	DrawLine ( v0.mX, v0.mY, v0.mZ, v1.mX, v1.mY, v1.mZ );
}

//----------------------------------------------------------------//
void KGEDraw::DrawLine ( const Vec2& v0, const Vec2& v1 ) {
	DrawLine ( v0.mX, v0.mY, 0.0f, v1.mX, v1.mY, 0.0f );
}

//----------------------------------------------------------------//
void KGEDraw::DrawPoint ( float x, float y ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->BeginPrim ( GL_POINTS );
	WriteVertex ( *device, Vec3 { x, y, 0.0f });
	device->EndPrim ();
}

//----------------------------------------------------------------//
void KGEDraw::DrawPoint ( const Vec2& point ) {
	DrawPoint ( point.mX, point.mY );
}

//----------------------------------------------------------------//
// A run that does not fit in one batch is cut into runs that each do: a
// strip's next run repeats the vertices the last one ended with (two for a
// triangle strip, starting on an even vertex so the winding holds), a fan's
// repeats its hub and its last vertex, and a loop becomes a strip closed by
// its first vertex.
void KGEDraw::DrawPrimitive ( const Vec3* points, u32 count, u32 primType ) {

	// Tested before anything reads points, which may be null when it comes from an empty vector.
	if ( !count ) return;
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;

	// Points share no vertices, so none of the overlap work below applies to them.
	if ( primType == GL_POINTS ) {
		for ( u32 i = 0; i < count; ++i ) {
			device->BeginPrim ( GL_POINTS );
			WriteVertex ( *device, points [ i ]);
			device->EndPrim ();
		}
		return;
	}
	// A loop that fits is drawn as a real GL_LINE_LOOP; it is turned into a strip only when it has
	// to be cut.
	if ( count <= BATCH_VERTICES ) {
		WriteRun ( primType, points, count, 0, count, nullptr );
		return;
	}

	const Vec3* hub = nullptr;
	u32 first = 0;
	u32 total = count;
	u32 room = BATCH_VERTICES;
	switch ( primType ) {
		case GL_LINE_LOOP:
			primType = GL_LINE_STRIP;
			// One vertex past the end; WriteRun wraps that index back to the first point, which
			// closes the loop.
			total = count + 1;
			break;
		case GL_TRIANGLE_STRIP:
			// Rounds down to an even number. With an overlap of 2, each run then starts on an even
			// vertex.
			room &= ~1u;
			break;
		case GL_TRIANGLE_FAN:
			hub = points;
			first = 1;
			// The hub is written again in each run and takes one place in the batch, so the walk
			// starts at the second point with one vertex less of room.
			room -= 1;
			break;
	}
	// Taken after the switch, so a loop already counts as a line strip here. Types of a fixed
	// size, such as GL_TRIANGLES, are not meant for this cutting; DrawVertexArray3D splits them
	// itself.
	u32 overlap = RunOverlap ( primType );
	// With room for 6, a triangle strip of 10 vertices is drawn as 0 to 5 and then 4 to 9. A loop
	// of 8 points has a total of 9 and is drawn as 0 to 5 and then 5 to 8, where 8 wraps to point
	// 0.
	for ( u32 start = first; ; start += room - overlap ) {
		u32 end = std::min ( start + room, total );
		WriteRun ( primType, points, count, start, end, hub );
		if ( end == total ) break;
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawQuadOutline ( const USQuad& quad ) {
	for ( u32 i = 0; i < 4; ++i ) {
		// The remainder joins the last corner back to the first.
		DrawLine ( quad.mV [ i ], quad.mV [( i + 1 ) % 4 ]);
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawRay ( float x, float y, float dx, float dy ) {

	USMatrix4x4 mtx;
	USMatrix4x4 inverse;
	if ( !ViewProjection ( mtx, inverse )) return;

	Vec2 end0;
	Vec2 end1;
	// The line runs both ways through (x, y), from one edge of the view to the other, because
	// ClipLine treats it as infinite. The length of the direction does not matter, but a zero
	// direction draws nothing.
	if ( ClipLine ( ClipSquare (), MapPoint ( mtx, Vec2 { x, y }), MapDirection ( mtx, Vec2 { dx, dy }), end0, end1 )) {
		DrawClipSegment ( inverse, end0, end1 );
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawRectEdges ( USRect rect, u32 edges ) {

	// The rectangle is passed by value, so the caller's copy is not changed.
	rect.Bless ();
	// Bits of edges: 1 is the xMin side, 2 yMin, 4 xMax and 8 yMax. A value of 5 draws the two
	// upright sides, 15 all four.
	if ( edges & 4 ) DrawLine ( rect.mXMax, rect.mYMin, rect.mXMax, rect.mYMax );
	if ( edges & 2 ) DrawLine ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMin );
	if ( edges & 1 ) DrawLine ( rect.mXMin, rect.mYMin, rect.mXMin, rect.mYMax );
	if ( edges & 8 ) DrawLine ( rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMax );
}

//----------------------------------------------------------------//
void KGEDraw::DrawRectFill ( float x0, float y0, float x1, float y1, bool asStrip ) {

	if ( asStrip ) {
		// Strip order zigzags between the two rows, so the triangles share the edge from (x1, y0)
		// to (x0, y1). The separate triangles further down share the other diagonal.
		const Vec3 strip [ 4 ] = {{ x0, y0, 0.0f }, { x1, y0, 0.0f }, { x0, y1, 0.0f }, { x1, y1, 0.0f }};
		DrawPrimitive ( strip, 4, GL_TRIANGLE_STRIP );
		return;
	}
	const Vec3 triangles [ 6 ] = {
		{ x0, y0, 0.0f }, { x1, y0, 0.0f }, { x1, y1, 0.0f },
		{ x1, y1, 0.0f }, { x0, y1, 0.0f }, { x0, y0, 0.0f },
	};
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	for ( u32 i = 0; i < 6; i += 3 ) {
		// Each triangle is begun and ended by itself, and both wind the same way round.
		device->BeginPrim ( GL_TRIANGLES );
		for ( u32 v = i; v < i + 3; ++v ) {
			WriteVertex ( *device, triangles [ v ]);
		}
		device->EndPrim ();
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawRectFill ( USRect rect, bool asStrip ) {
	rect.Bless ();
	DrawRectFill ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax, asStrip );
}

//----------------------------------------------------------------//
void KGEDraw::DrawRectGrid ( const USRect& rect, u32 xCells, u32 yCells ) {

	// a cell narrower than a millionth of the rectangle cannot show
	xCells = std::min ( xCells, MAX_STEPS );
	yCells = std::min ( yCells, MAX_STEPS );
	float width = fabsf ( rect.mXMax - rect.mXMin );
	float height = fabsf ( rect.mYMax - rect.mYMin );
	// Inner lines only, as the outline below supplies the outer ones: 4 cells over a width of 8
	// from x 0 give lines at 2, 4 and 6. With 0 or 1 cells there are none.
	for ( u32 i = 1; i < xCells; ++i ) {
		float x = rect.mXMin + ( float )i * width / ( float )xCells;
		DrawLine ( x, rect.mYMin, x, rect.mYMax );
	}
	for ( u32 i = 1; i < yCells; ++i ) {
		float y = rect.mYMin + ( float )i * height / ( float )yCells;
		DrawLine ( rect.mXMin, y, rect.mXMax, y );
	}
	DrawRectOutline ( rect );
}

//----------------------------------------------------------------//
void KGEDraw::DrawTexture ( float x0, float y0, float x1, float y1, KGEGfxState* texture ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device || !texture ) return;

	// Vertices already in the batch belong to the old state, so they are drawn before blending,
	// texture and shader change.
	device->Flush ();
	// One and zero make the texture replace what is beneath it, alpha included.
	device->SetBlendFactors ( GL_ONE, GL_ZERO );
	device->ApplyGfxState ( texture );
	device->UseBuiltInShader ( KGEShaderMgr::DECK2D_SHADER );

	// The pen colour is saved and set to white so that it does not tint the texture; it is put
	// back at the end.
	USColorVec pen = device->GetPenColor ();
	device->SetPenColorRGBA ( 1.0f, 1.0f, 1.0f, 1.0f );

	KGEQuadBrush::BindVertexFormat ();
	KGEQuadBrush brush;
	brush.SetVerts ( x0, y0, x1, y1 );
	brush.SetUVs ( 0.0f, 0.0f, 1.0f, 1.0f );
	brush.Draw ();

	// The quad has to leave the batch while its texture, shader and blend factors still hold.
	device->Flush ();
	// Blending ends switched off and the shader, textures and vertex format end as Bind sets them,
	// whatever they were before the call. The pen colour is the one thing restored.
	device->DisableBlend ();
	device->SetPenColor ( pen );
	Bind ();
}

//----------------------------------------------------------------//
void KGEDraw::DrawRectOutline ( float x0, float y0, float x1, float y1 ) {
	const Vec3 loop [ 4 ] = {{ x0, y0, 0.0f }, { x1, y0, 0.0f }, { x1, y1, 0.0f }, { x0, y1, 0.0f }};
	DrawPrimitive ( loop, 4, GL_LINE_LOOP );
}

//----------------------------------------------------------------//
void KGEDraw::DrawRectOutline ( const USRect& rect ) {
	DrawRectOutline ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax );
}

//----------------------------------------------------------------//
void KGEDraw::DrawString ( const char* text, float x, float y, float width, float height ) {
	if ( sTextDrawer ) {
		sTextDrawer->mDrawString ( text, x, y, width, height );
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawText ( const char* text, float x, float y, float scale, KGEFont& font, float size, float shadowX, float shadowY, float width, float height ) {
	if ( sTextDrawer ) {
		sTextDrawer->mDrawText ( text, x, y, scale, font, size, shadowX, shadowY, width, height );
	}
}

//----------------------------------------------------------------//
void KGEDraw::DrawVertexArray ( const Vec2* points, u32 count, u32 color, u32 primType ) {

	// The points are copied to add z 0, so the caller's array is free again once the call returns.
	std::vector < Vec3 > lifted ( count );
	for ( u32 i = 0; i < count; ++i ) {
		lifted [ i ] = Vec3 { points [ i ].mX, points [ i ].mY, 0.0f };
	}
	DrawVertexArray3D ( lifted.data (), count, color, primType );
}

//----------------------------------------------------------------//
// Sized types take count / k whole primitives; a trailing part is dropped.
void KGEDraw::DrawVertexArray3D ( const Vec3* points, u32 count, u32 color, u32 primType ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	// The device returns how many vertices one primitive of this type has; 0 marks the types that
	// run on, such as strips and fans, which DrawPrimitive can cut.
	u32 size = device->SetPrimType ( primType );
	// The pen keeps this colour after the call.
	device->SetPenColorPacked ( color );
	if ( !size ) {
		DrawPrimitive ( points, count, primType );
		return;
	}
	// Seven vertices as GL_TRIANGLES give the triangles at 0 and 3; at 6 a whole one no longer
	// fits, so the last vertex is left out.
	for ( u32 i = 0; i + size <= count; i += size ) {
		device->BeginPrim ( primType );
		for ( u32 v = i; v < i + size; ++v ) {
			WriteVertex ( *device, points [ v ]);
		}
		device->EndPrim ();
	}
}

//----------------------------------------------------------------//
void KGEDraw::EndDrawString () {
	if ( sTextDrawer ) {
		sTextDrawer->mEndDrawString ();
	}
}

//----------------------------------------------------------------//
// Vertices first to end, after the hub when there is one, as one primitive.
// The index wraps so that a loop drawn as a strip ends on its first vertex.
void KGEDraw::WriteRun ( u32 primType, const Vec3* points, u32 count, u32 first, u32 end, const Vec3* hub ) {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	device->BeginPrim ( primType );
	if ( hub ) {
		WriteVertex ( *device, *hub );
	}
	for ( u32 i = first; i < end; ++i ) {
		// The index reaches count only when a cut loop is closed; for the other types the
		// remainder changes nothing.
		WriteVertex ( *device, points [ i % count ]);
	}
	device->EndPrim ();
}

//----------------------------------------------------------------//
// Outside a draw pass the vertices go into the batch too, but no frame
// shows them where the script meant: said once per function and frame, with
// the script's place.
void KGEDraw::ReportOutsideDrawPass ( lua_State* L, const char* function ) {

	// This only warns: the Lua functions go on to draw whether or not a message was logged.
	KGEDraw* draw = KGEGlobals::Find < KGEDraw >();
	if ( !draw || draw->mDrawPasses ) return;
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	u32 frame = device ? device->GetRenderCounter () : 0;
	auto reported = draw->mOutsideReports.find ( function );
	// The frame number is kept per function, so a script that calls drawLine a thousand times in
	// one frame gets one message, and another in the next frame if it still does so.
	if (( reported != draw->mOutsideReports.end ()) && ( reported->second == frame )) return;
	draw->mOutsideReports [ function ] = frame;
	KGELogMgr::LogForState ( L, KGELogMgr::LOG_WARNING,
		"KGEDraw.%s: called outside a draw pass; KGEDraw draws only inside a draw callback (a script deck's onDraw) while a frame renders\n", function );
}

//----------------------------------------------------------------//
KGEDraw::DrawPass::DrawPass () {
	if ( KGEDraw* draw = KGEGlobals::Find < KGEDraw >()) {
		// A count and not a flag, so that a pass inside another pass does not end the outer one
		// when it closes.
		draw->mDrawPasses++;
	}
}

//----------------------------------------------------------------//
KGEDraw::DrawPass::~DrawPass () {
	// Looked up again, as the global may have gone since the pass began. The test for zero covers
	// a KGEDraw created after this pass was opened, whose count this pass never raised.
	KGEDraw* draw = KGEGlobals::Find < KGEDraw >();
	if ( draw && draw->mDrawPasses ) {
		draw->mDrawPasses--;
	}
}

//----------------------------------------------------------------//
KGEDraw::KGEDraw () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDraw::~KGEDraw () {
}

//================================================================//
// lua
//================================================================//

//----------------------------------------------------------------//
void KGEDraw::RegisterClassTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "drawAnimCurve",      _drawAnimCurve },
		{ "drawBoxOutline",     _drawBoxOutline },
		{ "drawCircle",         _drawCircle },
		{ "drawEllipse",        _drawEllipse },
		{ "drawLine",           _drawLine },
		{ "drawPoints",         _drawPoints },
		{ "drawRay",            _drawRay },
		{ "drawRect",           _drawRect },
		{ "drawText",           _drawText },
		{ "drawTexture",        _drawTexture },
		{ "fillCircle",         _fillCircle },
		{ "fillEllipse",        _fillEllipse },
		{ "fillFan",            _fillFan },
		{ "fillRect",           _fillRect },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// Numbers from the table in argument 1 when the last argument is a table,
// else from the arguments; pairs are points at z 0, a number short of a pair
// is dropped, and a value that is no number reads as 0. A last table with
// no table in argument 1 gives no points.
void KGEDraw::DrawLuaPointList ( KGELuaState& state, u32 primType ) {

	std::vector < float > numbers;
	// Read before the table iteration starts, while the top of the stack is still the last
	// argument.
	int top = state.StackTop ();
	if ( top && state.IsOfType ( top, LUA_TTABLE )) {
		if ( !state.IsOfType ( 1, LUA_TTABLE )) return;
		int table = state.BeginTableIteration ( 1 );
		while ( state.NextTableEntry ( table )) {
			numbers.push_back ( state.ValueOr < float >( -1, 0.0f ));
		}
	}
	else {
		for ( int i = 1; i <= top; ++i ) {
			numbers.push_back ( state.ValueOr < float >( i, 0.0f ));
		}
	}

	// Halving drops an odd number at the end: 1, 2, 3, 4, 5 gives the points (1, 2) and (3, 4). No
	// numbers give no points, and DrawPrimitive then returns at once.
	std::vector < Vec3 > points ( numbers.size () / 2 );
	for ( size_t i = 0; i < points.size (); ++i ) {
		points [ i ] = Vec3 { numbers [ i * 2 ], numbers [ i * 2 + 1 ], 0.0f };
	}
	DrawPrimitive ( points.data (), ( u32 )points.size (), primType );
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawAnimCurve ( curve [, resolution ])
int KGEDraw::_drawAnimCurve ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawAnimCurve" );
	// A node that is not a drawable curve comes out of the cast as null, as does a missing one,
	// and nothing is drawn.
	KGEDrawableCurve* curve = dynamic_cast < KGEDrawableCurve* >( state.GetObjectArg < KGENode >( 1, false ));
	if ( curve ) {
		curve->Draw ( state.ValueOr < u32 >( 2, 1 ));
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawBoxOutline ( x0, y0, z0 [, x1, y1, z1 ])
int KGEDraw::_drawBoxOutline ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawBoxOutline" );
	USBox box;
	box.mMin = Vec3 { state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f )};
	// The minimum has to be read first because it supplies the defaults here: with three arguments
	// the box shrinks to a single point.
	box.mMax = Vec3 { state.ValueOr < float >( 4, box.mMin.mX ), state.ValueOr < float >( 5, box.mMin.mY ), state.ValueOr < float >( 6, box.mMin.mZ )};
	DrawBoxOutline ( box );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawCircle ( x, y, radius [, steps ])
int KGEDraw::_drawCircle ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawCircle" );
	float radius = state.ValueOr < float >( 3, 0.0f );
	DrawEllipseOutline ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), radius, radius, state.ValueOr < u32 >( 4, DEFAULT_STEPS ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawEllipse ( x, y, xRadius, yRadius [, steps ])
int KGEDraw::_drawEllipse ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawEllipse" );
	DrawEllipseOutline ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < u32 >( 5, DEFAULT_STEPS ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawLine ( x0, y0, x1, y1, ... ) or KGEDraw.drawLine ({ x0, y0, ... })
int KGEDraw::_drawLine ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawLine" );
	// The strip stays open; a script that wants a closed shape repeats its first point at the end.
	DrawLuaPointList ( state, GL_LINE_STRIP );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawPoints ( x0, y0, ... ) or KGEDraw.drawPoints ({ x0, y0, ... })
int KGEDraw::_drawPoints ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawPoints" );
	DrawLuaPointList ( state, GL_POINTS );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawRay ( x, y, dx, dy )
int KGEDraw::_drawRay ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawRay" );
	// With the direction left out it is zero, and DrawRay draws nothing.
	DrawRay ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawRect ( x0, y0, x1, y1 )
int KGEDraw::_drawRect ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawRect" );
	DrawRectOutline ( state.ReadRect ( 1 ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawText ( font, size, text, x, y [, scale, shadowX, shadowY ])
// A missing size is the font's default; a text that is no string or number,
// or a font argument that is no font (reported), draws nothing, and so does
// a font without any glyph set (reported once per font). Drawn by the text
// layer's drawer (KGETextDraw).
int KGEDraw::_drawText ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawText" );
	if ( sTextDrawer ) {
		sTextDrawer->mDrawLuaText ( state );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.drawTexture ( x0, y0, x1, y1, texture )
// The texture may be anything a texture can be made from; one made here for
// this draw is let go again afterwards.
int KGEDraw::_drawTexture ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "drawTexture" );
	KGEGfxState* texture = KGETexture::TextureFromLuaArg ( state, 5 );
	if ( !texture ) return 0;
	// Holds the texture for the length of the draw. Letting go straight afterwards works because
	// DrawTexture flushes the batch before it returns, so no waiting vertices still need the
	// texture.
	texture->Retain ();
	DrawTexture ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), texture );
	texture->Release ();
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.fillCircle ( x, y, radius [, steps ])
int KGEDraw::_fillCircle ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "fillCircle" );
	float radius = state.ValueOr < float >( 3, 0.0f );
	DrawEllipseFill ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), radius, radius, state.ValueOr < u32 >( 4, DEFAULT_STEPS ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.fillEllipse ( x, y, xRadius, yRadius [, steps ])
int KGEDraw::_fillEllipse ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "fillEllipse" );
	DrawEllipseFill ( state.ValueOr < float >( 1, 0.0f ), state.ValueOr < float >( 2, 0.0f ), state.ValueOr < float >( 3, 0.0f ), state.ValueOr < float >( 4, 0.0f ), state.ValueOr < u32 >( 5, DEFAULT_STEPS ));
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.fillFan ( x0, y0, x1, y1, ... ) or KGEDraw.fillFan ({ x0, y0, ... })
int KGEDraw::_fillFan ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "fillFan" );
	// The first point is the hub that the triangles share, so the outline should be convex, or at
	// least wholly visible from that point.
	DrawLuaPointList ( state, GL_TRIANGLE_FAN );
	return 0;
}

//----------------------------------------------------------------//
// lua: KGEDraw.fillRect ( x0, y0, x1, y1 )
int KGEDraw::_fillRect ( lua_State* L ) {
	KGE_LUA_SETUP_SINGLETON ( KGEDraw, "" )
	ReportOutsideDrawPass ( L, "fillRect" );
	USRect rect = state.ReadRect ( 1 );
	// The overload with four numbers takes the corners as ReadRect gave them, without the Bless
	// step of the rectangle overload.
	DrawRectFill ( rect.mXMin, rect.mYMin, rect.mXMax, rect.mYMax, true );
	return 0;
}
