#include "natives/Src/QNInteractionHighlight.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEIndexBuffer.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/lua/KGEDefaultArgs.h"

#include <algorithm>
#include <cmath>

namespace {

typedef USMetaVec2D < float > Vec2;

constexpr float TWO_PI = 6.2831855f;

struct SortedPoint {
	Vec2    mLoc;
	float   mAngle;
};

// A ring entry in polar form about the centre.
struct Polar {
	Vec2    mDirection;
	float   mLength;
	float   mU;
};

//----------------------------------------------------------------//
float Length ( Vec2 v ) {
	return sqrtf ( v.mX * v.mX + v.mY * v.mY );
}

//----------------------------------------------------------------//
Vec2 Lerp ( Vec2 a, Vec2 b, float t ) {
	return Vec2 { a.mX + ( b.mX - a.mX ) * t, a.mY + ( b.mY - a.mY ) * t };
}

//----------------------------------------------------------------//
// A point on the centre has no direction: (0, 0).
Vec2 Direction ( Vec2 v ) {
	float length = Length ( v );
	return length > 0.0f ? Vec2 { v.mX / length, v.mY / length } : Vec2 { 0.0f, 0.0f };
}

//----------------------------------------------------------------//
// The direction's angle, in [ 0, 2 pi ).
float AngleOf ( Vec2 direction ) {
	float angle = atan2f ( direction.mY, direction.mX );
	while ( angle < 0.0f ) angle += TWO_PI;
	return angle;
}

//----------------------------------------------------------------//
// The mean of the bounding box's centre and the centroid, whose divisor
// counts every point, given or not; the box's mean side.
Vec2 FindCentre ( const std::vector < QNInteractionHighlight::Point >& points, float& meanSide ) {

	meanSide = 0.0f;
	Vec2 sum { 0.0f, 0.0f };
	Vec2 min { 0.0f, 0.0f };
	Vec2 max { 0.0f, 0.0f };
	bool boxed = false;
	for ( const QNInteractionHighlight::Point& point : points ) {
		if ( !point.mGiven ) continue;
		sum.mX += point.mLoc.mX;
		sum.mY += point.mLoc.mY;
		min = boxed ? Vec2 { std::min ( min.mX, point.mLoc.mX ), std::min ( min.mY, point.mLoc.mY )} : point.mLoc;
		max = boxed ? Vec2 { std::max ( max.mX, point.mLoc.mX ), std::max ( max.mY, point.mLoc.mY )} : point.mLoc;
		boxed = true;
	}
	if ( points.empty ()) return Vec2 { 0.0f, 0.0f };

	meanSide = (( max.mX - min.mX ) + ( max.mY - min.mY )) / 2.0f;
	float scale = 1.0f / ( float )points.size ();
	return Vec2 {(( min.mX + max.mX ) / 2.0f + sum.mX * scale ) / 2.0f, (( min.mY + max.mY ) / 2.0f + sum.mY * scale ) / 2.0f };
}

//----------------------------------------------------------------//
// A selection sort by angle: each place takes the first of the smallest
// angles after it, when smaller than its own.
void SortByAngle ( std::vector < SortedPoint >& points ) {

	for ( size_t i = 0; i + 1 < points.size (); ++i ) {
		size_t smallest = i;
		for ( size_t j = i + 1; j < points.size (); ++j ) {
			if ( points [ j ].mAngle < points [ smallest ].mAngle ) {
				smallest = j;
			}
		}
		std::swap ( points [ i ], points [ smallest ]);
	}
}

//----------------------------------------------------------------//
// One sample of the outline at angle theta: on the line between the two
// sorted points whose angles hold theta, at the radius between theirs,
// pulled towards the nearer of them by 1 - blend. Points of equal angle
// take the first of them.
Vec2 SampleOutline ( const std::vector < SortedPoint >& points, Vec2 centre, float theta, float blend ) {

	const size_t count = points.size ();
	size_t next = 0;
	while (( next < count ) && !( theta <= points [ next ].mAngle )) ++next;
	if ( next == count ) next = 0;
	size_t prev = next ? next - 1 : count - 1;

	float a0 = points [ prev ].mAngle;
	float a1 = points [ next ].mAngle;
	if ( theta < a0 ) a0 -= TWO_PI;
	if ( a1 < a0 ) a1 += TWO_PI;
	float span = a1 - a0;
	float t = span > 0.0f ? std::min ( std::max (( theta - a0 ) / span, 0.0f ), 1.0f ) : 0.0f;

	const Vec2& from = points [ prev ].mLoc;
	const Vec2& to = points [ next ].mLoc;
	float radius = ( 1.0f - t ) * Length ( Vec2 { from.mX - centre.mX, from.mY - centre.mY })
		+ t * Length ( Vec2 { to.mX - centre.mX, to.mY - centre.mY });
	Vec2 circle { centre.mX + radius * cosf ( theta ), centre.mY + radius * sinf ( theta )};
	return Lerp ( circle, t <= 0.5f ? from : to, 1.0f - blend );
}

//----------------------------------------------------------------//
// The outline resampled at equal angles into every subdivisions-th entry,
// the entries between filled in along the lines to the next sample.
std::vector < Vec2 > BuildRing ( std::vector < SortedPoint >& points, Vec2 centre, u32 subdivisions, float blend ) {

	const u32 count = ( u32 )points.size ();
	const u32 ringSize = count * subdivisions;
	std::vector < Vec2 > ring ( ringSize, Vec2 { 0.0f, 0.0f });

	float step = ( 1.0f / ( float )count ) * TWO_PI;
	float theta = 0.0f;
	for ( u32 k = 0; k < count; ++k ) {
		ring [ k * subdivisions ] = SampleOutline ( points, centre, theta, blend );
		theta += step;
	}

	const float fraction = 1.0f / ( float )subdivisions;
	for ( u32 j = 0; subdivisions > 1 && j < ringSize; j += subdivisions ) {
		const Vec2 next = ring [( j + subdivisions ) % ringSize ];
		float f = fraction;
		for ( u32 m = 1; m < subdivisions; ++m ) {
			ring [ j + m ] = Lerp ( ring [ j ], next, f );
			f += fraction;
		}
	}
	return ring;
}

//----------------------------------------------------------------//
// Each entry of the table at the index: a table of two finite numbers.
// Other tables are read as far as they go (a bad coordinate reads as 0);
// entries that are no tables are no points. Each kind is logged once.
void ReadPoints ( KGELuaState& state, int index, size_t count, std::vector < QNInteractionHighlight::Point >& points ) {

	points.assign ( count, QNInteractionHighlight::Point {});
	u32 malformed = 0;
	for ( size_t i = 0; i < count; ++i ) {
		lua_rawgeti ( state, index, ( int )i + 1 );
		if ( lua_istable ( state, -1 )) {
			bool sound = lua_objlen ( state, -1 ) == 2;
			float coords [ 2 ] = { 0.0f, 0.0f };
			for ( int c = 0; c < 2; ++c ) {
				lua_rawgeti ( state, -1, c + 1 );
				float value = ( lua_type ( state, -1 ) == LUA_TNUMBER ) ? ( float )lua_tonumber ( state, -1 ) : NAN;
				sound = sound && std::isfinite ( value );
				coords [ c ] = std::isfinite ( value ) ? value : 0.0f;
				lua_pop ( state, 1 );
			}
			points [ i ].mLoc.Init ( coords [ 0 ], coords [ 1 ]);
			points [ i ].mGiven = true;
			malformed += sound ? 0 : 1;
		}
		lua_pop ( state, 1 );
	}
	if ( malformed ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNKavo.fillInteractionHighlightBuffers: %u points are not pairs of finite numbers; what they lack reads as 0", malformed );
	}
}

//----------------------------------------------------------------//
// A buffer of 16-byte vertices that can still be written.
bool CanTakeVertices ( KGELuaState& state, KGEVertexBuffer& buffer ) {

	const char* problem = nullptr;
	if ( !buffer.GetFormat ()) {
		problem = "has no vertex format";
	}
	else if ( buffer.GetFormat ()->GetVertexSize () != QNInteractionHighlight::VERTEX_SIZE ) {
		problem = "has no vertex format of four floats";
	}
	else if ( !buffer.CanWrite ()) {
		problem = "was drawn already and can no longer be written";
	}
	if ( problem ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNKavo.fillInteractionHighlightBuffers: the vertex buffer %s", problem );
	}
	return !problem;
}

} // namespace

//================================================================//
// QNInteractionHighlight
//================================================================//

//----------------------------------------------------------------//
bool QNInteractionHighlight::Build ( const std::vector < Point >& points, const Settings& settings, std::vector < Vertex >& vertices, std::vector < u16 >& indices ) {

	const u32 subdivisions = std::max < u32 >( settings.mSubdivisions, 1 );
	const u64 ringSize = RingSize ( points.size (), subdivisions );
	if ( ringSize > MAX_RING ) return false;
	const u32 n = ( u32 )ringSize;
	const float blend = std::min ( std::max ( settings.mBlend, 0.0f ), 1.0f );

	float meanSide;
	const Vec2 centre = FindCentre ( points, meanSide );

	std::vector < SortedPoint > sorted;
	sorted.reserve ( points.size ());
	for ( const Point& point : points ) {
		Vec2 loc = point.mGiven ? point.mLoc : Vec2 { 0.0f, 0.0f };
		sorted.push_back ({ loc, AngleOf ( Direction ( Vec2 { loc.mX - centre.mX, loc.mY - centre.mY })) });
	}
	SortByAngle ( sorted );

	std::vector < Polar > ring;
	ring.reserve ( n );
	for ( const Vec2& entry : BuildRing ( sorted, centre, subdivisions, blend )) {
		Vec2 offset { entry.mX - centre.mX, entry.mY - centre.mY };
		Vec2 direction = Direction ( offset );
		ring.push_back ({ direction, Length ( offset ), AngleOf ( direction ) / TWO_PI });
	}

	vertices.assign ( 2 * n + 1, Vertex {});
	indices.assign ( 9 * n, 0 );
	vertices [ 0 ] = { centre.mX, centre.mY, 0.0f, 0.0f };

	// each ring vertex between the outline (blend 0) and a circle of the
	// box's mean side (blend 1), both scaled
	auto ringVertex = [ & ]( const Polar& entry, float scale, float v ) {
		float radius = entry.mLength * scale + ( meanSide * scale - entry.mLength * scale ) * blend;
		return Vertex { centre.mX + entry.mDirection.mX * radius, centre.mY + entry.mDirection.mY * radius, entry.mU, v };
	};

	u16* index = indices.data ();
	for ( u32 i = 0; i < n; ++i ) {
		const u16 k = ( u16 )( 1 + i );
		const u16 k2 = ( u16 )( k == n ? 1 : k + 1 );
		vertices [ k ] = ringVertex ( ring [ i ], settings.mInner, settings.mInner / settings.mOuter );
		vertices [ n + k ] = ringVertex ( ring [ i ], settings.mOuter, 1.0f );
		*index++ = 0;
		*index++ = k;
		*index++ = k2;
	}
	for ( u32 k = 1; k <= n; ++k ) {
		const u16 k2 = ( u16 )( k == n ? 1 : k + 1 );
		const u16 band [ 6 ] = {( u16 )k, k2, ( u16 )( n + k2 ), ( u16 )( n + k2 ), ( u16 )( n + k ), ( u16 )k };
		index = std::copy ( band, band + 6, index );
	}
	return true;
}

//----------------------------------------------------------------//
u64 QNInteractionHighlight::RingSize ( size_t points, u32 subdivisions ) {
	return ( u64 )points * std::max < u32 >( subdivisions, 1 );
}

//----------------------------------------------------------------//
void QNInteractionHighlight::FillBuffers ( KGELuaState& state ) {

	KGEVertexBuffer* vertexBuffer = state.GetObjectArg < KGEVertexBuffer >( 1, false );
	KGEIndexBuffer* indexBuffer = state.GetObjectArg < KGEIndexBuffer >( 2, false );
	if ( !vertexBuffer || !indexBuffer ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNKavo.fillInteractionHighlightBuffers: arguments 1 and 2 must be a vertex buffer and an index buffer" );
		return;
	}

	const int last = lua_gettop ( state );
	if (( last < 3 ) || !lua_istable ( state, last )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNKavo.fillInteractionHighlightBuffers: the last argument must be a table of points" );
		return;
	}
	if ( !CanTakeVertices ( state, *vertexBuffer )) return;

	// the numbers before the points, each its default when it is no finite
	// number; the subdivisions are read as 16 bits
	Settings settings;
	settings.mInner = KGEDefaultArgs::Number < float >( state, 3, settings.mInner );
	settings.mOuter = KGEDefaultArgs::Number < float >( state, 4, settings.mOuter );
	settings.mSubdivisions = KGEDefaultArgs::Number < u16 >( state, 5, ( u16 )settings.mSubdivisions );
	settings.mBlend = KGEDefaultArgs::Number < float >( state, 6, settings.mBlend );

	size_t count = lua_objlen ( state, last );
	if ( RingSize ( count, settings.mSubdivisions ) > MAX_RING ) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNKavo.fillInteractionHighlightBuffers: %zu points with %u subdivisions make a ring of more than %u vertices",
			count, settings.mSubdivisions, MAX_RING );
		return;
	}

	std::vector < Point > points;
	ReadPoints ( state, last, count, points );
	std::vector < Vertex > vertices;
	std::vector < u16 > indices;
	Build ( points, settings, vertices, indices );

	const u32 bytes = ( u32 )( vertices.size () * sizeof ( Vertex ));
	vertexBuffer->Reserve ( bytes );
	vertexBuffer->GetStream ().WriteBytes ( vertices.data (), bytes );
	indexBuffer->Reserve (( u32 )indices.size ());
	for ( u32 i = 0; i < indices.size (); ++i ) {
		indexBuffer->SetIndex ( i, indices [ i ]);
	}
}
