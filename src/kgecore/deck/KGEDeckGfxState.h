/*
 * Gathers what a draw starts from in layers: every source writes over the ones before it, and for
 * each slot the last one that had something to give wins. A deck's shader set first, for example,
 * survives a later SetShader call with null.
 */
#ifndef KGE_DECK_GFX_STATE_H
#define KGE_DECK_GFX_STATE_H

#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGETexture.h"

//================================================================//
// KGEDeckGfxState
//================================================================//
// The material, shader and texture a prop starts drawing from. The setters
// keep what is there when given nothing.
class KGEDeckGfxState {
private:

	// Plain pointers that keep nothing alive, so their owners must outlast this record.
	KGEMaterial*    mMaterial = nullptr;
	KGEShader*      mShader = nullptr;
	KGEGfxState*    mTexture = nullptr;

public:

	//----------------------------------------------------------------//
	void            Clear           () { *this = KGEDeckGfxState (); }
	KGEMaterial*    GetMaterial     () const { return this->mMaterial; }
	KGEShader*      GetShader       () const { return this->mShader; }
	KGEGfxState*    GetTexture      () const { return this->mTexture; }
	// Null can't empty a slot here; Clear does that.
	void            SetMaterial     ( KGEMaterial* material ) { if ( material ) this->mMaterial = material; }
	void            SetShader       ( KGEShader* shader ) { if ( shader ) this->mShader = shader; }
	void            SetTexture      ( KGEGfxState* texture ) { if ( texture ) this->mTexture = texture; }
};

#endif
