#include "kgecore/scene/KGEPartitionCell.h"
#include "uslscore/math/USMatrix4x4.h"

#include <gtest/gtest.h>

namespace {

//----------------------------------------------------------------//
USMatrix4x4 Ortho () {
	USMatrix4x4 mtx;
	mtx.Ident ();
	return mtx;
}

//----------------------------------------------------------------//
// The view turned by 45 degrees about z.
USMatrix4x4 Turned () {
	USMatrix4x4 mtx;
	mtx.InitRotateZ ( 0.785398163f );
	return mtx;
}

//----------------------------------------------------------------//
// A 90 degree perspective from the origin down -z, near 1, far 100.
USMatrix4x4 Perspective () {
	const float n = 1.0f;
	const float f = 100.0f;
	USMatrix4x4 mtx;
	mtx.Ident ();
	mtx.m [ 10 ] = ( n + f ) / ( n - f );
	mtx.m [ 11 ] = -1.0f;
	mtx.m [ 14 ] = ( 2.0f * n * f ) / ( n - f );
	mtx.m [ 15 ] = 0.0f;
	return mtx;
}

//----------------------------------------------------------------//
USBox Box ( float x0, float y0, float z0, float x1, float y1, float z1 ) {
	USBox box;
	box.mMin.Init ( x0, y0, z0 );
	box.mMax.Init ( x1, y1, z1 );
	return box;
}

//----------------------------------------------------------------//
// Every corner counts: a box whose min and max corners both project
// outside may still cover the view, and a box behind the eye never shows.
TEST ( KGEPartitionCellTest, BoxInClipVolumeTestsAllEightCorners ) {

	struct Case {
		const char*     mWhat;
		USMatrix4x4     mViewProj;
		USBox           mBox;
		bool            mInside;
	};
	const Case cases [] = {
		{ "inside", Ortho (), Box ( -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f ), true },
		{ "right of the view", Ortho (), Box ( 2.0f, -0.5f, 0.0f, 3.0f, 0.5f, 0.0f ), false },
		{ "touching the edge", Ortho (), Box ( 1.0f, -0.5f, 0.0f, 3.0f, 0.5f, 0.0f ), true },
		{ "around the view", Ortho (), Box ( -5.0f, -5.0f, -5.0f, 5.0f, 5.0f, 5.0f ), true },
		{ "beyond the far plane", Ortho (), Box ( -0.5f, -0.5f, 2.0f, 0.5f, 0.5f, 3.0f ), false },
		// min and max project to x = 1.41; the corner (0, 0) is the centre
		{ "turned view, corner at the centre", Turned (), Box ( 0.0f, -2.0f, 0.0f, 2.0f, 0.0f, 0.0f ), true },
		{ "turned view, outside", Turned (), Box ( 1.0f, -3.0f, 0.0f, 3.0f, -1.0f, 0.0f ), false },
		{ "ahead of the eye", Perspective (), Box ( -1.0f, -1.0f, -11.0f, 1.0f, 1.0f, -10.0f ), true },
		{ "beside the frustum", Perspective (), Box ( 20.0f, -1.0f, -11.0f, 21.0f, 1.0f, -10.0f ), false },
		{ "behind the eye", Perspective (), Box ( -1.0f, -1.0f, 5.0f, 1.0f, 1.0f, 6.0f ), false },
		{ "around the eye", Perspective (), Box ( -1.0f, -1.0f, -5.0f, 1.0f, 1.0f, 5.0f ), true },
		// only the far corner (5, 5, -50) is inside the frustum
		{ "one corner inside", Perspective (), Box ( 5.0f, 5.0f, -50.0f, 60.0f, 60.0f, -2.0f ), true },
	};
	for ( const Case& test : cases ) {
		EXPECT_EQ ( KGEPartitionCell::BoxInClipVolume ( test.mBox, test.mViewProj ), test.mInside ) << test.mWhat;
	}
}

} // namespace
