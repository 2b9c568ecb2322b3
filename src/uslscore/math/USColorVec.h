#ifndef US_COLOR_VEC_H
#define US_COLOR_VEC_H

#include "zlcore/zl_types.h"

//================================================================//
// USColorVec
//================================================================//
// A colour as four floats, nominally 0 to 1; nothing clamps them.
class USColorVec {
public:

	float   mR;
	float   mG;
	float   mB;
	float   mA;

	// The default constructor leaves the components unset.
	USColorVec () = default;
	USColorVec ( float r, float g, float b, float a );

	void    Set         ( float r, float g, float b, float a );
	void    SetRGBA     ( u32 packed );
	u32     PackRGBA    () const;

	void    Add         ( const USColorVec& c );
	void    Modulate    ( const USColorVec& c );
	void    Lerp        ( const USColorVec& c0, const USColorVec& c1, float t );
	void    SetBlack    ();
	void    SetWhite    ();

	float   GetLuma     () const;
	void    GetYUV      ( float& y, float& u, float& v ) const;
	// Alpha is left as it is.
	void    SetYUV      ( float y, float u, float v );
};

#endif
