#ifndef KGE_GFX_QUAD_2D_H
#define KGE_GFX_QUAD_2D_H

#include "kgecore/deck/KGEDeck.h"
#include "kgecore/deck/KGEQuadMethods.h"

//================================================================//
// KGEGfxQuad2D
//================================================================//
// The single-sprite deck: one brush, the same for every index. New, it is a
// unit square centred on the origin with v = 0 along its upper edge.
class KGEGfxQuad2D :
	public KGEDeck {
private:

	KGEQuadBrush    mQuad;

public:

	KGE_LUA_FACTORY_CLASS ( KGEGfxQuad2D )

	static constexpr u32 FILTER_POINT   = 9728;     // GL_NEAREST
	static constexpr u32 FILTER_BILERP  = 9729;     // GL_LINEAR

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	// Every index is the one quad.
	bool            DescribeQuads           ( u32 index, u32 first, KGEDeckQuads& quads ) const override;
	const KGEQuadBrush& GetBrush            () const { return this->mQuad; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGfxQuad2D            ();
	                ~KGEGfxQuad2D           () override;
};

#endif
