#ifndef KGE_DRAWABLE_CURVE_H
#define KGE_DRAWABLE_CURVE_H

#include "zlcore/zl_types.h"

//================================================================//
// KGEDrawableCurve
//================================================================//
// A node that draws itself as a curve (KGEDraw.drawAnimCurve), for the
// drawing code that knows no curve class.
class KGEDrawableCurve {
public:

	//----------------------------------------------------------------//
	// A line strip of resolution segments over the curve's span.
	virtual void    Draw                    ( u32 resolution ) = 0;

protected:

	~KGEDrawableCurve () = default;
};

#endif
