#include "uslscore/math/USFloat.h"
#include "uslscore/math/USRand.h"
#include "zlcore/zl_types.h"

#include <cmath>

//================================================================//
// USFloat
//================================================================//

const float USFloat::PI         = 3.1415927f;
const float USFloat::HALF_PI    = 1.5707964f;

//----------------------------------------------------------------//
// One half-turn reduction: the argument is compared with π in double precision,
// so the float π itself (slightly above) takes the reduced branch.
float USFloat::Sin ( float a ) {
	if (( double )a < 3.141592653589793 ) return std::sin ( a );
	return -std::sin ( a - PI );
}

//----------------------------------------------------------------//
float USFloat::Cos ( float a ) {
	float shifted = a + HALF_PI;
	return USFloat::Sin ( shifted );
}

//----------------------------------------------------------------//
float USFloat::Tan ( float a ) {
	return std::tan ( a );
}

//----------------------------------------------------------------//
float USFloat::Cot ( float a ) {
	return 1.0f / std::tan ( a );
}

//----------------------------------------------------------------//
float USFloat::Acos ( float x ) {
	return std::acos ( x );
}

//----------------------------------------------------------------//
float USFloat::Asin ( float x ) {
	return std::asin ( x );
}

//----------------------------------------------------------------//
float USFloat::Atan ( float x ) {
	return std::atan ( x );
}

//----------------------------------------------------------------//
float USFloat::Sqrt ( float x ) {
	return std::sqrt ( x );
}

//----------------------------------------------------------------//
float USFloat::Ln ( float x ) {
	return std::log ( x );
}

//----------------------------------------------------------------//
float USFloat::Log2 ( float x ) {
	return ( float )( std::log ( x ) * 1.4426950408889634 );
}

//----------------------------------------------------------------//
float USFloat::Log10 ( float x ) {
	return ( float )( std::log ( x ) * 0.4342944819032518 );
}

//----------------------------------------------------------------//
float USFloat::Rand01 () {
	return ( float )( USRand::Next () / ( double )USRand::MAX );
}

//----------------------------------------------------------------//
// The generator's maximum alone would give b + 1; it is folded into b. The
// range is worked in double and 64 bits so extreme bounds cannot overflow.
int USFloat::RandInt ( int a, int b ) {
	double unit = USRand::Next () / ( double )USRand::MAX;
	double span = ( double )b - ( double )a + 1.0;
	s64 result = ( s64 )a + ( s64 )( unit * span );
	return result > b ? b : ( int )result;
}
