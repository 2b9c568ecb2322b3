#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Zero angles skip the sine and cosine; the matrix must stay bit for bit the
// one the full formula gives, negative zeros included.
TEST ( USAffine3DTest, ZeroAnglesGiveTheFullFormulasMatrixBitForBit ) {

	const float angles [][ 3 ] = {
		{ 0.0f, 0.0f, 0.0f }, { -0.0f, -0.0f, -0.0f }, { 0.0f, -0.0f, 0.5f },
		{ 0.3f, 0.0f, -0.0f }, { -0.0f, 1.2f, 0.0f }, { 0.3f, -1.1f, 2.5f },
	};
	for ( const auto& a : angles ) {
		USAffine3D mtx;
		mtx.SetScaleRotateTranslate ( 2.0f, -3.0f, 0.5f, a [ 0 ], a [ 1 ], a [ 2 ], 7.0f, -8.0f, 9.0f );

		float cx = USFloat::Cos ( a [ 0 ]), snx = USFloat::Sin ( a [ 0 ]);
		float cy = USFloat::Cos ( a [ 1 ]), sny = USFloat::Sin ( a [ 1 ]);
		float cz = USFloat::Cos ( a [ 2 ]), snz = USFloat::Sin ( a [ 2 ]);
		const float expected [ 12 ] = {
			( cz * cy ) * 2.0f, ( snz * cy ) * 2.0f, -sny * 2.0f,
			(( cz * sny * snx ) - ( snz * cx )) * -3.0f, (( snz * sny * snx ) + ( cz * cx )) * -3.0f, ( cy * snx ) * -3.0f,
			(( cz * sny * cx ) + ( snz * snx )) * 0.5f, (( snz * sny * cx ) - ( cz * snx )) * 0.5f, ( cy * cx ) * 0.5f,
			7.0f, -8.0f, 9.0f,
		};
		EXPECT_EQ ( std::memcmp ( mtx.m, expected, sizeof ( expected )), 0 ) << a [ 0 ] << " " << a [ 1 ] << " " << a [ 2 ];
	}
}

} // namespace
