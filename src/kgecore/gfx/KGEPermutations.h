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

	// One feature's state as a snapshot reports it: the value is the selected
	// option's name, or a name standing for the flag's state.
	struct SnapshotEntry {
		USHashedString  mName;
		u32             mState = 0;
		USHashedString  mValue;
	};

	typedef std::vector < SnapshotEntry >               SnapshotArray;
	typedef std::map < u32, SnapshotArray >             KeyMap;

	// Enumerating more combinations than this is refused: the count grows as
	// the product of every feature's states.
	static constexpr u32 MAX_ENUMERATED = 0x10000;

private:

	std::map < u32, Feature >   mFeatures;
	FlagHook                    mFlagHook = nullptr;
	SwitchHook                  mSwitchHook = nullptr;

	//----------------------------------------------------------------//
	std::string     DescribeWith            ( bool throughHooks ) const;
	Feature*        Find                    ( const USHashedString& name );
	u32             ValueHash               ( const Feature& feature ) const;

public:

	//----------------------------------------------------------------//
	bool            AddFlag                 ( const char* name, bool on );
	bool            AddSwitch               ( const char* name, const std::vector < std::string >& options, u32 state );
	u32             ComputeKey              () const;
	u32             CountFeatures           () const { return ( u32 )this->mFeatures.size (); }
	// "name : value; " for each feature, the values through the override
	// hooks and a flag "true" only at state 1.
	std::string     Describe                () const;
	// The same text from the states alone, as capture events record it.
	std::string     DescribeState           () const;
	// Every combination of states by its key, the flags named when on and
	// empty when off; false, with the map left empty, beyond MAX_ENUMERATED.
	bool            EnumeratePermutations   ( KeyMap& permutations );
	s32             GetSwitchIndex          ( const USHashedString& name, const USHashedString& option ) const;
	void            ResetState              ();
	bool            SetFlag                 ( const USHashedString& name, bool on );
	void            SetFlagOverrideHook     ( FlagHook hook ) { this->mFlagHook = hook; }
	bool            SetState                ( const USHashedString& name, u32 state );
	bool            SetStateByOrdinal       ( u32 position, u32 state );
	bool            SetSwitch               ( const USHashedString& name, u32 option );
	bool            SetSwitchByOption       ( const USHashedString& name, const USHashedString& option );
	void            SetSwitchOverrideHook   ( SwitchHook hook ) { this->mSwitchHook = hook; }
	void            Snapshot                ( SnapshotArray& snapshot ) const;
};

#endif
