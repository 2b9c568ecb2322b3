#include "QNEffects/Src/Object/AttributeCurve.h"
#include "zlcore/ZLAssert.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 kuNumPieces = 3;

//----------------------------------------------------------------//
// ((((c1 t + c0) + c2 t^2) + c3 t^3) + c4 t^4): the one order every form
// of the evaluation keeps, so scalar and lanes agree bit for bit.
template < typename T >
T Quartic ( const T c [ 5 ], T t, T t2, T t3, T t4 ) {
	return ((( c [ 1 ] * t + c [ 0 ]) + c [ 2 ] * t2 ) + c [ 3 ] * t3 ) + c [ 4 ] * t4;
}

} // namespace

//================================================================//
// AttributeCurve::Lanes
//================================================================//

//----------------------------------------------------------------//
// All three pieces run in every lane; the splits then choose, lane by lane,
// by the tests Evaluate makes.
USFloat4 AttributeCurve::Lanes::Evaluate ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const {

	USFloat4 aPieceValues [ kuNumPieces ];
	for ( u32 uPiece = 0; uPiece < kuNumPieces; ++uPiece ) {
		aPieceValues [ uPiece ] = Quartic ( this->mBase [ uPiece ], t, t2, t3, t4 ) + r * Quartic ( this->mSpread [ uPiece ], t, t2, t3, t4 );
	}
	USFloat4 vLater = USFloat4::IfAtLeastZero ( this->mS2 - t, aPieceValues [ 1 ], aPieceValues [ 2 ]);
	return USFloat4::IfAtLeastZero ( this->mS1 - t, aPieceValues [ 0 ], vLater );
}

//----------------------------------------------------------------//
USFloat4 AttributeCurve::Lanes::EvaluateBelowOne ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const {
	if ( !this->mFirstPieceToOne ) {
		return this->Evaluate ( t, t2, t3, t4, r );
	}
	return Quartic ( this->mBase [ 0 ], t, t2, t3, t4 ) + r * Quartic ( this->mSpread [ 0 ], t, t2, t3, t4 );
}

//----------------------------------------------------------------//
AttributeCurve::Lanes::Lanes ( const AttributeCurve& curve ) {
	for ( u32 uPiece = 0; uPiece < kuNumPieces; ++uPiece ) {
		for ( u32 k = 0; k < kuNumRows; ++k ) {
			this->mBase [ uPiece ][ k ] = USFloat4::Splat ( curve.m_aRows [ k ][ uPiece ]);
			this->mSpread [ uPiece ][ k ] = USFloat4::Splat ( ExpandSpread ( curve.m_aSpread [ SpreadPosition ( k, uPiece )]));
		}
	}
	this->mS1 = USFloat4::Splat ( curve.m_aRows [ kLIMIT_S1_T ][ 3 ]);
	this->mS2 = USFloat4::Splat ( curve.m_aRows [ kLIMIT_S2_T ][ 3 ]);
	this->mFirstPieceToOne = curve.m_aRows [ kLIMIT_S1_T ][ 3 ] >= 1.0f;
}

//================================================================//
// AttributeCurve
//================================================================//

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve () :
	m_aRows {},
	m_aSpread {} {
	this->m_aRows [ kLIMIT_S1_T ][ 3 ] = 1.0f;
	this->m_aRows [ kLIMIT_S2_T ][ 3 ] = 1.0f;
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( float fValue ) :
	AttributeCurve () {
	this->m_aRows [ 0 ][ 0 ] = fValue;
	this->m_aRows [ kLIMIT_Min ][ 3 ] = fValue;
	this->m_aRows [ kLIMIT_Max ][ 3 ] = fValue;
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( const USMetaVec2D < float >& values, const USMetaVec2D < float >& spreads ) :
	AttributeCurve () {
	this->m_aRows [ 0 ][ 0 ] = values.mX;
	this->m_aRows [ 1 ][ 0 ] = values.mY - values.mX;
	this->m_aSpread [ SpreadPosition ( 0, 0 )] = UpperHalf ( spreads.mX );
	this->m_aSpread [ SpreadPosition ( 1, 0 )] = UpperHalf ( spreads.mY - spreads.mX );
	this->m_aRows [ kLIMIT_Min ][ 3 ] = std::min ( values.mX - spreads.mX, values.mY - spreads.mY );
	this->m_aRows [ kLIMIT_Max ][ 3 ] = std::max ( values.mX + spreads.mX, values.mY + spreads.mY );
}

//----------------------------------------------------------------//
AttributeCurve::AttributeCurve ( const Rows& rows, const Spread& spread ) {
	memcpy ( this->m_aRows, rows, sizeof ( Rows ));
	memcpy ( this->m_aSpread, spread, sizeof ( Spread ));
}

//----------------------------------------------------------------//
float AttributeCurve::Evaluate ( float t, float t2, float t3, float t4, float r ) const {

	u32 uPiece = this->SelectPiece ( t );
	float aBase [ kuNumRows ];
	float aSpread [ kuNumRows ];
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		aBase [ k ] = this->m_aRows [ k ][ uPiece ];
		aSpread [ k ] = ExpandSpread ( this->m_aSpread [ SpreadPosition ( k, uPiece )]);
	}
	return Quartic ( aBase, t, t2, t3, t4 ) + r * Quartic ( aSpread, t, t2, t3, t4 );
}

//----------------------------------------------------------------//
// Each lane gathers the coefficients of the piece its own curve and time
// select; the polynomials then run in the lanes.
USFloat4 AttributeCurve::Evaluate4 ( USFloat4 x, USFloat4 r, const AttributeCurve& c0, const AttributeCurve& c1, const AttributeCurve& c2, const AttributeCurve& c3 ) {

	const AttributeCurve* apCurves [ 4 ] = { &c0, &c1, &c2, &c3 };
	float aX [ 4 ];
	x.Store ( aX );

	u32 aPieces [ 4 ];
	for ( u32 i = 0; i < 4; ++i ) {
		aPieces [ i ] = apCurves [ i ]->SelectPiece ( aX [ i ]);
	}

	USFloat4 aBase [ kuNumRows ];
	USFloat4 aSpread [ kuNumRows ];
	for ( u32 k = 0; k < kuNumRows; ++k ) {
		float aLaneBase [ 4 ];
		float aLaneSpread [ 4 ];
		for ( u32 i = 0; i < 4; ++i ) {
			aLaneBase [ i ] = apCurves [ i ]->m_aRows [ k ][ aPieces [ i ]];
			aLaneSpread [ i ] = ExpandSpread ( apCurves [ i ]->m_aSpread [ SpreadPosition ( k, aPieces [ i ])]);
		}
		aBase [ k ] = USFloat4::Load ( aLaneBase );
		aSpread [ k ] = USFloat4::Load ( aLaneSpread );
	}

	USFloat4 x2 = x * x;
	USFloat4 x3 = x * x2;
	USFloat4 x4 = x * x3;
	return Quartic ( aBase, x, x2, x3, x4 ) + r * Quartic ( aSpread, x, x2, x3, x4 );
}

//----------------------------------------------------------------//
USFloat4 AttributeCurve::EvaluateLanes ( USFloat4 t, USFloat4 t2, USFloat4 t3, USFloat4 t4, USFloat4 r ) const {
	return Lanes ( *this ).Evaluate ( t, t2, t3, t4, r );
}

//----------------------------------------------------------------//
float AttributeCurve::ExpandSpread ( u16 uHalf ) {
	u32 uBits = ( u32 )uHalf << 16;
	float f;
	memcpy ( &f, &uBits, sizeof ( f ));
	return f;
}

//----------------------------------------------------------------//
USMetaVec4D < float > AttributeCurve::GetLimits () const {
	USMetaVec4D < float > limits;
	limits.Init ( this->m_aRows [ 0 ][ 3 ], this->m_aRows [ 1 ][ 3 ], this->m_aRows [ 2 ][ 3 ], this->m_aRows [ 3 ][ 3 ]);
	return limits;
}

//----------------------------------------------------------------//
void AttributeCurve::PackCoefficients ( const Array < USMetaVec3D < float > >& c ) {

	KGE_ASSERT ( c.Num () == kuNumRows );
	if ( c.Num () != kuNumRows ) return;

	for ( u32 k = 0; k < kuNumRows; ++k ) {
		this->m_aRows [ k ][ 0 ] = c [ k ].mX;
		this->m_aRows [ k ][ 1 ] = c [ k ].mY;
		this->m_aRows [ k ][ 2 ] = c [ k ].mZ;
	}
}

//----------------------------------------------------------------//
void AttributeCurve::PackSpread ( const Array < USMetaVec3D < float > >& v ) {

	KGE_ASSERT ( v.Num () == kuNumRows );
	if ( v.Num () != kuNumRows ) return;

	for ( u32 k = 0; k < kuNumRows; ++k ) {
		this->m_aSpread [ SpreadPosition ( k, 0 )] = UpperHalf ( v [ k ].mX );
		this->m_aSpread [ SpreadPosition ( k, 1 )] = UpperHalf ( v [ k ].mY );
		this->m_aSpread [ SpreadPosition ( k, 2 )] = UpperHalf ( v [ k ].mZ );
	}
}

//----------------------------------------------------------------//
// Each split test asks whether split - t >= 0: a t that is not a number
// fails both and takes the last piece.
u32 AttributeCurve::SelectPiece ( float t ) const {
	if ( this->m_aRows [ kLIMIT_S1_T ][ 3 ] - t >= 0.0f ) return 0;
	if ( !( this->m_aRows [ kLIMIT_S2_T ][ 3 ] - t >= 0.0f )) return 2;
	return 1;
}

//----------------------------------------------------------------//
void AttributeCurve::SetLimits ( const USMetaVec4D < float >& limits ) {
	this->m_aRows [ 0 ][ 3 ] = limits.mX;
	this->m_aRows [ 1 ][ 3 ] = limits.mY;
	this->m_aRows [ 2 ][ 3 ] = limits.mZ;
	this->m_aRows [ 3 ][ 3 ] = limits.mW;
}

//----------------------------------------------------------------//
// Coefficients 0 to 3 sit in the first three slots of their group of four;
// coefficient 4 of piece p takes the fourth slot of group p.
u32 AttributeCurve::SpreadPosition ( u32 uCoefficient, u32 uPiece ) {
	return uCoefficient < 4 ? ( 4 * uCoefficient ) + uPiece : ( 4 * uPiece ) + 3;
}

//----------------------------------------------------------------//
u16 AttributeCurve::UpperHalf ( float f ) {
	u32 uBits;
	memcpy ( &uBits, &f, sizeof ( uBits ));
	return ( u16 )( uBits >> 16 );
}

//----------------------------------------------------------------//
const AttributeCurve& AttributeCurve::Zero () {
	static const AttributeCurve sZero;
	return sZero;
}
