/*
 * Does arithmetic on a colour held as four floats and converts it to and from packed words and
 * YUV. Packing and unpacking are delegated to USColor, which in turn builds its unpacked result
 * with this class. Most of the changing methods funnel through Set, and none of them clamps, so
 * sums and products may leave 0 to 1 until PackRGBA reduces them to bytes.
 */
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USColor.h"

//================================================================//
// USColorVec
//================================================================//

//----------------------------------------------------------------//
USColorVec::USColorVec ( float r, float g, float b, float a ) {
	this->Set ( r, g, b, a );
}

//----------------------------------------------------------------//
void USColorVec::Set ( float r, float g, float b, float a ) {
	this->mR = r;
	this->mG = g;
	this->mB = b;
	this->mA = a;
}

//----------------------------------------------------------------//
void USColorVec::SetRGBA ( u32 packed ) {
	*this = USColor::UnpackRGBA ( packed );
}

//----------------------------------------------------------------//
u32 USColorVec::PackRGBA () const {
	// Components above 1 wrap when packed, so bring the results of Add into range beforehand.
	return USColor::PackRGBAFloat ( this->mR, this->mG, this->mB, this->mA );
}

//----------------------------------------------------------------//
void USColorVec::Add ( const USColorVec& c ) {
	this->Set ( this->mR + c.mR, this->mG + c.mG, this->mB + c.mB, this->mA + c.mA );
}

//----------------------------------------------------------------//
void USColorVec::Modulate ( const USColorVec& c ) {
	this->Set ( this->mR * c.mR, this->mG * c.mG, this->mB * c.mB, this->mA * c.mA );
}

//----------------------------------------------------------------//
void USColorVec::Lerp ( const USColorVec& c0, const USColorVec& c1, float t ) {
	// The new components are computed before Set stores any of them, so c0 or c1 may be this same
	// object.
	this->Set (
		c0.mR + (( c1.mR - c0.mR ) * t ),
		c0.mG + (( c1.mG - c0.mG ) * t ),
		c0.mB + (( c1.mB - c0.mB ) * t ),
		c0.mA + (( c1.mA - c0.mA ) * t )
	);
}

//----------------------------------------------------------------//
void USColorVec::SetBlack () {
	this->Set ( 0.0f, 0.0f, 0.0f, 1.0f );
}

//----------------------------------------------------------------//
void USColorVec::SetWhite () {
	this->Set ( 1.0f, 1.0f, 1.0f, 1.0f );
}

//----------------------------------------------------------------//
float USColorVec::GetLuma () const {
	return ( 0.299f * this->mR ) + ( 0.587f * this->mG ) + ( 0.114f * this->mB );
}

//----------------------------------------------------------------//
void USColorVec::GetYUV ( float& y, float& u, float& v ) const {
	y = this->GetLuma ();
	// 0.886 is 1 - 0.114, the largest value blue minus luma reaches for components in 0 to 1, so
	// pure blue gives u = 0.436. The v line does likewise for red with 0.701.
	u = (( this->mB - y ) / 0.886f ) * 0.436f;
	v = (( this->mR - y ) / 0.701f ) * 0.615f;
}

//----------------------------------------------------------------//
void USColorVec::SetYUV ( float y, float u, float v ) {
	// Inverts GetYUV: 1.1398374 is about 0.701 / 0.615 and 2.03211 is 0.886 / 0.436, so the two
	// sets of constants must change together.
	this->mR = y + ( 1.1398374f * v );
	this->mG = y - ( 0.39465168f * u ) - ( 0.58059853f * v );
	this->mB = y + ( 2.03211f * u );
}
