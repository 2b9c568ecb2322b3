#ifndef QN_LIGHT_STATE_H
#define QN_LIGHT_STATE_H

#include "uslscore/math/USMetaVec4D.h"

//================================================================//
// QNLightState
//================================================================//
// What a light probe gives the meshes it lights: ten four-float values,
// from the shadow blob's colour to the rim light and the range of the
// probe's influence. Only the inner range (x of VAT_RANGE_INNER_OUTER) is
// read natively; the rest goes to the meshes' shaders and shadow samples.
class QNLightState {
public:

	enum {
		VAT_SHADOW_COLOR,
		VAT_SHADOW_BLOBSIZE_YSCALE,
		VAT_SHADOW_DIRECTION_LENGTH,
		VAT_TINTCOLOR,
		VAT_GRADIENT_WIDTH_OFFSET,
		VAT_GRADIENT_COLOR_TOP,
		VAT_GRADIENT_COLOR_BOTTOM,
		VAT_RIM_DIRECTION_INTENSITY_DIRECTIONALITY,
		VAT_RIM_COLOR_COMPOSITING,
		VAT_RANGE_INNER_OUTER,
		VAT_COUNT,
	};

	USMetaVec4D < float >   mAttrs [ VAT_COUNT ];

	//----------------------------------------------------------------//
	// Adds other × w to every component.
	void            AddScaled       ( const QNLightState& other, float w );
	void            Clear           ();
	float           GetInnerRange   () const { return this->mAttrs [ VAT_RANGE_INNER_OUTER ].mX; }
	// from × ( 1 - c ) + to × c with c = t clamped to [ 0, 1 ]; a t that is
	// not a number counts as 0.
	void            Lerp            ( const QNLightState& from, const QNLightState& to, float t );
	void            SetDefaults     ();
	bool            operator ==     ( const QNLightState& other ) const;

	                QNLightState    () { this->SetDefaults (); }
};

#endif
