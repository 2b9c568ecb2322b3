#ifndef KGE_MATERIAL_MODIFIER_H
#define KGE_MATERIAL_MODIFIER_H

#include "kgecore/lua/KGELuaObject.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USMetaVec2D.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"
#include "uslscore/util/USHashedString.h"

class KGEMaterialModifier;
class KGEMaterialModifierSet;
class KGEMaterialTextureModifier;
class KGETexture;

//================================================================//
// KGEMaterialModifierBase
//================================================================//
// A timed override inside a material's modifier set, linked into the chain
// of the value it overrides (the colour, the texture, or a shader value of
// its name). Chains are rebuilt by the material; a reader takes only the
// modifiers of the class it expects and passes over the others.
class KGEMaterialModifierBase {
public:

	KGEMaterialModifierSet*     mOwner;
	USHashedString              mName;
	KGEMaterialModifierBase*    mNext = nullptr;        // in the same chain; not owned
	bool                        mEnabled = true;

	//----------------------------------------------------------------//
	virtual KGEMaterialModifier*        AsValueModifier     () { return nullptr; }
	virtual KGEMaterialTextureModifier* AsTextureModifier   () { return nullptr; }
	virtual void                        Disable             () { this->mEnabled = false; }
	virtual void                        Enable              () { this->mEnabled = true; }
	virtual bool                        IsFinished          () { return !this->mEnabled; }

	                    KGEMaterialModifierBase     ( KGEMaterialModifierSet& owner, const USHashedString& name );
	virtual             ~KGEMaterialModifierBase    () = default;
};

//================================================================//
// KGEMaterialModifier
//================================================================//
// A value override (1 to 4 floats, or a colour) that fades in from its
// enabling, fades out after its disabling, and can pulse (sine) or flicker
// (value noise) over the render clock.
class KGEMaterialModifier :
	public KGEMaterialModifierBase {
public:

	enum {
		ANIMMODE_NONE,
		ANIMMODE_SIN,
		ANIMMODE_FLICKER,
	};

	float       mValue [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	float       mStartTime = 0.0f;
	float       mEndTime = 0.0f;            // 0: not disabled
	float       mFadeIn = 0.0f;
	float       mFadeOut = 0.0f;
	u32         mAnimMode = ANIMMODE_NONE;
	float       mAnimFrequency = 0.0f;
	float       mAnimAmplitude = 0.0f;
	bool        mFinishedReported = false;

private:

	//----------------------------------------------------------------//
	static void         ApplyVec            ( KGEMaterialModifierBase* chain, float* values, u32 count );

public:

	//----------------------------------------------------------------//
	// Each runs the chain from its first modifier: finished ones are passed
	// over, the others blend the value towards theirs by their weight.
	static float        ApplyFloat          ( KGEMaterialModifierBase* chain, float value );
	static USColorVec   ApplyColor          ( KGEMaterialModifierBase* chain, const USColorVec& color );
	static USMetaVec2D < float > ApplyVec2  ( KGEMaterialModifierBase* chain, const USMetaVec2D < float >& value );
	static USMetaVec3D < float > ApplyVec3  ( KGEMaterialModifierBase* chain, const USMetaVec3D < float >& value );
	static USMetaVec4D < float > ApplyVec4  ( KGEMaterialModifierBase* chain, const USMetaVec4D < float >& value );

	KGEMaterialModifier*    AsValueModifier () override { return this; }
	void                    Disable         () override;
	void                    Enable          () override;
	float                   GetWeight       () const;
	bool                    IsFinished      () override;

	                    KGEMaterialModifier     ( KGEMaterialModifierSet& owner, const USHashedString& name );
};

//================================================================//
// KGEMaterialTextureModifier
//================================================================//
// A texture that replaces the material texture while enabled; it does not
// fade. The texture is held as a Lua member of the material.
class KGEMaterialTextureModifier :
	public KGEMaterialModifierBase {
private:

	KGELuaSharedPtr < KGETexture >  mTexture;

public:

	//----------------------------------------------------------------//
	KGEMaterialTextureModifier* AsTextureModifier () override { return this; }
	KGETexture*         GetTexture          () const { return this->mTexture.Get (); }
	void                SetTexture          ( KGETexture* texture );

	                    KGEMaterialTextureModifier  ( KGEMaterialModifierSet& owner, const USHashedString& name );
	                    ~KGEMaterialTextureModifier () override;
};

#endif
