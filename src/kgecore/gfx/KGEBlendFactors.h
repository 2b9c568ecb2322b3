#ifndef KGE_BLEND_FACTORS_H
#define KGE_BLEND_FACTORS_H

#include "zlcore/zl_types.h"

#include <GL/glew.h>

//================================================================//
// KGEBlendFactors
//================================================================//
// A {source, destination} pair of GL blend factors and the blend modes
// scripts name them by.
class KGEBlendFactors {
public:

	enum {
		BLEND_OPAQUE,
		BLEND_NORMAL,
		BLEND_ADD,
		BLEND_MULTIPLY,
		TOTAL_BLEND_MODES,
	};

	u32             mSourceFactor = GL_ONE;
	u32             mDestFactor = GL_ONE_MINUS_SRC_ALPHA;

	//----------------------------------------------------------------//
	// Enables blending and sets the factors, both deferred to the next draw.
	void            Apply                   () const;
	bool            IsOpaque                () const;
	void            SetBlendFactors         ( u32 source, u32 destination );
	// An unknown mode leaves the pair as it is.
	void            SetBlendMode            ( u32 mode );

	bool            operator ==             ( const KGEBlendFactors& other ) const {
		return ( this->mSourceFactor == other.mSourceFactor ) && ( this->mDestFactor == other.mDestFactor );
	}
	bool            operator !=             ( const KGEBlendFactors& other ) const { return !( *this == other ); }

	                KGEBlendFactors         () = default;
	                KGEBlendFactors         ( u32 source, u32 destination );
};

#endif
