#ifndef US_FLOAT_H
#define US_FLOAT_H

//================================================================//
// USFloat
//================================================================//
// Scalar helpers in single precision. Angles are radians.
class USFloat {
public:

	static const float  PI;             // 3.1415927
	static const float  HALF_PI;        // 1.5707964

	static float    Sin         ( float a );
	static float    Cos         ( float a );
	static float    Tan         ( float a );
	static float    Cot         ( float a );
	static float    Acos        ( float x );
	static float    Asin        ( float x );
	static float    Atan        ( float x );
	static float    Sqrt        ( float x );
	static float    Ln          ( float x );
	static float    Log2        ( float x );
	static float    Log10       ( float x );

	// From the engine's generator (USRand): 0 to 1 inclusive, and an integer in [a, b].
	static float    Rand01      ();
	static int      RandInt     ( int a, int b );
};

#endif
