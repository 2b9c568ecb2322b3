#ifndef KGE_PERMUTATIONS_H
#define KGE_PERMUTATIONS_H

#include "uslscore/util/USHashedString.h"
#include "zlcore/zl_types.h"

#include <map>
#include <string>
#include <vector>

//================================================================//
// KGEPermutations
//================================================================//
// The named features of a permutation shader: flags (on or off) and switches
// (one option of several). Their states fold into a 32-bit key, the XOR of
// one hash per feature, by which the shader picks its program. Features are
// kept in ascending order of their name hashes, which is also the order
// positions (ordinals) address. Hooks let global overrides take part.
class KGEPermutations {
public:

	typedef bool            ( *FlagHook )   ( const USHashedString& name, bool on );
	typedef USHashedString  ( *SwitchHook ) ( const USHashedString& name, const USHashedString& option );

	struct Feature {
		USHashedString                  mName;
		std::vector < USHashedString >  mOptions;       // empty for a flag
		u32                             mState = 0;
		u32                             mDefaultState = 0;

		bool            IsFlag          () const { return this->mOptions.empty (); }
		u32             CountStates     () const { return this->IsFlag () ? 2 : ( u32 )this->mOptions.size (); }
	};

private:

	std::map < u32, Feature >   mFeatures;
	FlagHook                    mFlagHook = nullptr;
	SwitchHook                  mSwitchHook = nullptr;

	//----------------------------------------------------------------//
	Feature*        Find                    ( const USHashedString& name );
	u32             ValueHash               ( const Feature& feature ) const;

public:

	//----------------------------------------------------------------//
	bool            AddFlag                 ( const char* name, bool on );
	bool            AddSwitch               ( const char* name, const std::vector < std::string >& options, u32 state );
	u32             ComputeKey              () const;
	u32             CountFeatures           () const { return ( u32 )this->mFeatures.size (); }
	// "name : value; " for each feature, through the hooks.
	std::string     Describe                () const;
	s32             GetSwitchIndex          ( const USHashedString& name, const USHashedString& option ) const;
	void            ResetState              ();
	bool            SetFlag                 ( const USHashedString& name, bool on );
	void            SetFlagOverrideHook     ( FlagHook hook ) { this->mFlagHook = hook; }
	bool            SetState                ( const USHashedString& name, u32 state );
	bool            SetStateByOrdinal       ( u32 position, u32 state );
	bool            SetSwitch               ( const USHashedString& name, u32 option );
	bool            SetSwitchByOption       ( const USHashedString& name, const USHashedString& option );
	void            SetSwitchOverrideHook   ( SwitchHook hook ) { this->mSwitchHook = hook; }
};

#endif
