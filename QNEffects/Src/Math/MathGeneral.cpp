#include "QNEffects/Inc/Math/MathGeneral.h"

#include <cstring>

namespace {

// Halving the exponent bits from this constant gives a first 1 / sqrt good
// to a few percent.
constexpr u32 kuInvSqrtMagic = 0x5F375A86;

} // namespace

//----------------------------------------------------------------//
float FastInvSqrt ( float x ) {

	u32 uBits;
	memcpy ( &uBits, &x, sizeof ( uBits ));
	uBits = kuInvSqrtMagic - ( uBits >> 1 );
	float y;
	memcpy ( &y, &uBits, sizeof ( y ));

	y = y * ( 1.5f - 0.5f * x * y * y );
	y = y * ( 1.5f - 0.5f * x * y * y );
	return y;
}

//----------------------------------------------------------------//
float WrapAngle180 ( float fDegrees ) {

	if ( Abs ( fDegrees ) > 360.0f ) {
		fDegrees = std::fmod ( fDegrees, 360.0f );
	}
	if ( fDegrees > 180.0f ) return fDegrees - 360.0f;
	if ( fDegrees <= -180.0f ) return fDegrees + 360.0f;
	return fDegrees;
}
