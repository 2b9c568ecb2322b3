#ifndef KGE_MATERIAL_MODIFIER_SET_H
#define KGE_MATERIAL_MODIFIER_SET_H

#include "kgecore/gfx/KGEMaterialModifier.h"

#include <map>

class KGEMaterial;

//================================================================//
// KGEMaterialModifierSet
//================================================================//
// A named group of a material's modifiers, created enabled on the first use
// of its name. Clearing it disables it and all its modifiers; the material
// removes it once every modifier has finished fading out.
class KGEMaterialModifierSet {
public:

	struct FlagModifier {
		USHashedString  mName;
		bool            mValue;
	};

	struct SwitchModifier {
		USHashedString  mName;
		USHashedString  mOption;
		s32             mOptionIndex;
	};

	KGEMaterial*                                    mOwner;
	USHashedString                                  mName;
	bool                                            mEnabled = true;
	std::map < u32, KGEMaterialModifierBase* >      mModifiers;             // owned, by name hash
	std::map < u32, FlagModifier >                  mPermutationFlagModifiers;
	std::map < u32, SwitchModifier >                mPermutationSwitchModifiers;   // never filled

	//----------------------------------------------------------------//
	void                Clear                   ();
	KGEMaterialModifierBase* FindModifier       ( const USHashedString& name );
	bool                HasPermutationModifiers () const;
	bool                IsDead                  ();

	                    KGEMaterialModifierSet  ( KGEMaterial& owner, const USHashedString& name );
	                    ~KGEMaterialModifierSet ();
};

#endif
