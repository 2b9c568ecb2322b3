#ifndef KGE_DECK_GFX_STATE_H
#define KGE_DECK_GFX_STATE_H

// The graphics classes come from their own files once built; until then the
// start-up list declares them.
#include "kgecore/KGEStandInClasses.h"
#if __has_include ( "kgecore/gfx/KGEShader.h" )
#include "kgecore/gfx/KGEShader.h"
#endif
#if __has_include ( "kgecore/gfx/KGETexture.h" )
#include "kgecore/gfx/KGETexture.h"
#endif
#if __has_include ( "kgecore/gfx/KGEMaterial.h" )
#include "kgecore/gfx/KGEMaterial.h"
#endif

//================================================================//
// KGEDeckGfxState
//================================================================//
// The material, shader and texture a prop starts drawing from. The setters
// keep what is there when given nothing.
class KGEDeckGfxState {
private:

	KGEMaterial*    mMaterial = nullptr;
	KGEShader*      mShader = nullptr;
	KGETexture*     mTexture = nullptr;

public:

	//----------------------------------------------------------------//
	void            Clear           () { *this = KGEDeckGfxState (); }
	KGEMaterial*    GetMaterial     () const { return this->mMaterial; }
	KGEShader*      GetShader       () const { return this->mShader; }
	KGETexture*     GetTexture      () const { return this->mTexture; }
	void            SetMaterial     ( KGEMaterial* material ) { if ( material ) this->mMaterial = material; }
	void            SetShader       ( KGEShader* shader ) { if ( shader ) this->mShader = shader; }
	void            SetTexture      ( KGETexture* texture ) { if ( texture ) this->mTexture = texture; }
};

#endif
