/*
 * Serves one textured quad as the item of every index. DescribeQuads hands out its corners and UVs
 * for the base class to draw, and the bounds come from the same corners. Scripts change that quad
 * through the methods registered at the end.
 */
#include "kgecore/deck/KGEGfxQuad2D.h"
#include "kgecore/deck/KGEDeckQuads.h"

//================================================================//
// KGEGfxQuad2D
//================================================================//

//----------------------------------------------------------------//
// Every index has the quad's box: it is shared until the corners change
// (each of their setters marks the bounds dirty).
void KGEGfxQuad2D::ComputeBounds ( USBox& bounds, u32 ) {

	USRect rect;
	this->mQuad.GetVertsBounds ( rect );
	// The upper y goes in before the lower: the constructor's quad gives -0.5, 0.5, 0.5, -0.5,
	// with both z values 0.
	bounds.Init ( rect.mXMin, rect.mYMax, rect.mXMax, rect.mYMin, 0.0f, 0.0f );
	this->ShareItemBounds ( bounds );
}

//----------------------------------------------------------------//
void KGEGfxQuad2D::ComputeMaxBounds ( USBox& bounds ) {
	this->ComputeBounds ( bounds, 0 );
}

//----------------------------------------------------------------//
bool KGEGfxQuad2D::DescribeQuads ( u32, u32, KGEDeckQuads& quads ) const {
	// The record keeps pointers to these arrays, not copies, so the quad must not change until it
	// has been written.
	quads.SetOnlyQuad ( this->mQuad.mVtx.mV, this->mQuad.mUV.mV );
	return true;
}

//----------------------------------------------------------------//
KGEGfxQuad2D::KGEGfxQuad2D () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEDeck )
	RTTI_END

	this->mContentMask = 1;
	// Plain lets props draw this deck in runs, but leaves out the corner-colour and second-UV
	// forms.
	this->mQuadForms = QUAD_FORMS_PLAIN;
	this->mQuad.SetVerts ( -0.5f, -0.5f, 0.5f, 0.5f );
	this->mQuad.SetUVs ( 0.0f, 1.0f, 1.0f, 0.0f );
}

//----------------------------------------------------------------//
KGEGfxQuad2D::~KGEGfxQuad2D () {
}

//================================================================//
// KGEGfxQuad2D: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEGfxQuad2D::RegisterClassTable ( KGELuaState& state ) {

	KGEDeck::RegisterClassTable ( state );

	KGE_LUA_CONSTANT ( state, FILTER_POINT );
	KGE_LUA_CONSTANT ( state, FILTER_BILERP );
}

//----------------------------------------------------------------//
void KGEGfxQuad2D::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEDeck::RegisterInterfaceTable ( state );
	KGEQuadMethods < KGEGfxQuad2D, KGEOneBrushQuads < KGEGfxQuad2D, &KGEGfxQuad2D::mQuad >>::Register ( state );
}
