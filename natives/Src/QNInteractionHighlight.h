#ifndef QN_INTERACTION_HIGHLIGHT_H
#define QN_INTERACTION_HIGHLIGHT_H

#include "uslscore/math/USMetaVec2D.h"
#include "zlcore/zl_types.h"

#include <vector>

class KGELuaState;

//================================================================//
// QNInteractionHighlight
//================================================================//
// The geometry of a highlight around an outline of points: a fan filling
// the area about a centre and a band from an inner to an outer ring. The
// outline is resampled at equal angles about the centre (each sample pulled
// from the nearest outline corner towards the outline by the blend) and
// subdivided; the blend also pulls the rings towards circles. Vertices are
// x, y, u, v: u is the angle about the centre in turns, v the distance out
// (inner / outer on the inner ring, 1 on the outer), so a gradient texture
// fades the band. Vertex 0 is the centre, 1 to N the inner ring, N + 1 to
// 2N the outer ring; the indices are N fan triangles, then N band quads.
class QNInteractionHighlight {
public:

	struct Vertex {
		float   mX;
		float   mY;
		float   mU;
		float   mV;
	};
	static_assert ( sizeof ( Vertex ) == 4 * sizeof ( float ), "vertices are written as they lie" );

	// An outline point; one that was given as no point at all counts in the
	// centroid's divisor but adds nothing.
	struct Point {
		USMetaVec2D < float >   mLoc { 0.0f, 0.0f };
		bool                    mGiven = false;
	};

	struct Settings {
		float   mInner          = 0.75f;
		float   mOuter          = 1.15f;
		u32     mSubdivisions   = 1;        // 0 is taken as 1
		float   mBlend          = 0.15f;    // held to 0 .. 1
	};

	// Vertex numbers are 16-bit: a ring of 2N + 1 vertices fits up to here.
	static constexpr u32 MAX_RING = 32767;
	static constexpr u32 VERTEX_SIZE = 4 * sizeof ( float );

	//----------------------------------------------------------------//
	// The ring size of the points and subdivisions, in 32 bits so that no
	// product wraps; above MAX_RING the highlight cannot be built.
	static u64      RingSize                ( size_t points, u32 subdivisions );
	// False, building nothing, when the ring would be larger than MAX_RING.
	static bool     Build                   ( const std::vector < Point >& points, const Settings& settings, std::vector < Vertex >& vertices, std::vector < u16 >& indices );
	// The Lua call's work: a vertex buffer (16-byte vertices) and an index
	// buffer, then optional inner and outer scales, subdivisions (16 bits)
	// and blend, each its default when it is no finite number, and last the
	// table of points. Both buffers are replaced, or neither is touched when
	// an argument is refused (logged).
	static void     FillBuffers             ( KGELuaState& state );
};

#endif
