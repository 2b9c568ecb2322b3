/*
 * Holds the named features of a shader with their current and default states, and folds the
 * current ones into one key. Features are added first, setters then change their states, and the
 * key is computed afresh on each request, passing through the override hooks where they are set.
 * The setters return true only when a state really changed, so false covers both a refused call
 * and one without effect. Enumeration borrows the live states to step through the combinations, so
 * nothing else may use the object meanwhile.
 */
#include "kgecore/gfx/KGEPermutations.h"
#include "zlcore/ZLAssert.h"

#include <iterator>

//================================================================//
// KGEPermutations
//================================================================//

//----------------------------------------------------------------//
bool KGEPermutations::AddFlag ( const char* name, bool on ) {

	USHashedString hashed ( name );
	// This check comes before the subscript below, which would create the entry or open an
	// existing one for overwriting. Flags and switches share the map, so a name can be used by one
	// of them only.
	if ( this->mFeatures.count ( hashed.GetHash ())) return false;
	Feature& feature = this->mFeatures [ hashed.GetHash ()];
	feature.mName = hashed;
	feature.mState = on ? 1 : 0;
	feature.mDefaultState = feature.mState;
	return true;
}

//----------------------------------------------------------------//
// A default state beyond the options is refused.
bool KGEPermutations::AddSwitch ( const char* name, const std::vector < std::string >& options, u32 state ) {

	USHashedString hashed ( name );
	if ( this->mFeatures.count ( hashed.GetHash ())) return false;
	KGE_ASSERT_TEXT ( state < options.size (), "state < numOptions" );
	// An empty option list is refused here too, since no state is below 0. That matters because a
	// feature without options is taken for a flag.
	if ( state >= options.size ()) return false;
	Feature& feature = this->mFeatures [ hashed.GetHash ()];
	feature.mName = hashed;
	for ( const std::string& option : options ) {
		feature.mOptions.push_back ( USHashedString ( option.c_str ()));
	}
	feature.mState = state;
	feature.mDefaultState = state;
	return true;
}

//----------------------------------------------------------------//
u32 KGEPermutations::ComputeKey () const {

	u32 key = 0;
	for ( const auto& entry : this->mFeatures ) {
		// XOR makes the result independent of order, and a flag that is off adds 0 and so changes
		// nothing. Flags hashing to 0x0C and 0x0A give 0x06 with both on and 0x0C with only the
		// first on.
		key ^= this->ValueHash ( entry.second );
	}
	return key;
}

//----------------------------------------------------------------//
std::string KGEPermutations::Describe () const {
	return this->DescribeWith ( true );
}

//----------------------------------------------------------------//
std::string KGEPermutations::DescribeState () const {
	return this->DescribeWith ( false );
}

//----------------------------------------------------------------//
std::string KGEPermutations::DescribeWith ( bool throughHooks ) const {

	std::string text;
	for ( const auto& entry : this->mFeatures ) {
		const Feature& feature = entry.second;
		text += std::string ( feature.mName.GetText ()) + " : ";
		if ( feature.IsFlag ()) {
			// Without hooks any state other than 0 reads as on, whereas the hooked text takes only
			// 1 as on; SetState can store a 2 in a flag, which the two texts then report
			// differently.
			bool on = feature.mState != 0;
			if ( throughHooks ) {
				on = this->mFlagHook ? this->mFlagHook ( feature.mName, feature.mState == 1 ) : ( feature.mState == 1 );
			}
			text += on ? "true" : "false";
		}
		else {
			USHashedString option = feature.mOptions [ feature.mState ];
			bool hooked = throughHooks && this->mSwitchHook;
			// The hook may swap the option for another, whose text is then shown. A flag FOG and a
			// switch QUALITY could read "FOG : true; QUALITY : high; ", with the separator also
			// after the last feature.
			text += ( hooked ? this->mSwitchHook ( feature.mName, option ) : option ).GetText ();
		}
		text += "; ";
	}
	return text;
}

//----------------------------------------------------------------//
// Walks the combinations like an odometer over the features in key order,
// then puts the states back as they were.
bool KGEPermutations::EnumeratePermutations ( KeyMap& permutations ) {

	permutations.clear ();

	u64 total = 1;
	for ( const auto& entry : this->mFeatures ) {
		total *= entry.second.CountStates ();
		// Sixteen flags make exactly 65536 combinations and pass; a seventeenth is refused.
		// Checking after each factor keeps the product far from overflowing 64 bits. Without
		// features the total stays 1 and a single empty snapshot is recorded under key 0.
		if ( total > MAX_ENUMERATED ) return false;
	}

	std::vector < u32 > saved;
	for ( auto& entry : this->mFeatures ) {
		// States are saved in map order and restored in the same order below, which works because
		// no feature is added or removed in between.
		saved.push_back ( entry.second.mState );
		entry.second.mState = 0;
	}

	for ( u64 i = 0; i < total; ++i ) {
		// ComputeKey reads the live states, which is why they are changed in place. If two
		// combinations give the same key, the later snapshot replaces the earlier, so the map can
		// hold fewer entries than the total.
		SnapshotArray& snapshot = permutations [ this->ComputeKey ()];
		snapshot.clear ();
		for ( const auto& entry : this->mFeatures ) {
			const Feature& feature = entry.second;
			SnapshotEntry item { feature.mName, feature.mState, g_emptyHashedString };
			if ( !feature.IsFlag ()) {
				item.mValue = feature.mOptions [ feature.mState ];
			}
			else if ( feature.mState ) {
				item.mValue = feature.mName;
			}
			snapshot.push_back ( item );
		}
		for ( auto& entry : this->mFeatures ) {
			Feature& feature = entry.second;
			// The first feature turns fastest. A flag followed by a switch of three options runs
			// 0-0, 1-0, 0-1, 1-1, 0-2, 1-2; a feature that reaches its count falls back to 0 and
			// carries into the next.
			if ( ++feature.mState < feature.CountStates ()) break;
			feature.mState = 0;
		}
	}

	size_t k = 0;
	for ( auto& entry : this->mFeatures ) {
		entry.second.mState = saved [ k++ ];
	}
	return true;
}

//----------------------------------------------------------------//
KGEPermutations::Feature* KGEPermutations::Find ( const USHashedString& name ) {
	std::map < u32, Feature >::iterator found = this->mFeatures.find ( name.GetHash ());
	return found != this->mFeatures.end () ? &found->second : nullptr;
}

//----------------------------------------------------------------//
s32 KGEPermutations::GetSwitchIndex ( const USHashedString& name, const USHashedString& option ) const {

	std::map < u32, Feature >::const_iterator found = this->mFeatures.find ( name.GetHash ());
	if ( found == this->mFeatures.end ()) return -1;
	const std::vector < USHashedString >& options = found->second.mOptions;
	for ( size_t i = 0; i < options.size (); ++i ) {
		// The first match wins if an option is listed twice. A flag has no options, so it ends at
		// -1 just as an unknown name does.
		if ( options [ i ] == option ) return ( s32 )i;
	}
	return -1;
}

//----------------------------------------------------------------//
void KGEPermutations::ResetState () {
	for ( auto& entry : this->mFeatures ) {
		entry.second.mState = entry.second.mDefaultState;
	}
}

//----------------------------------------------------------------//
bool KGEPermutations::SetFlag ( const USHashedString& name, bool on ) {

	Feature* feature = this->Find ( name );
	u32 state = on ? 1 : 0;
	if ( !feature || !feature->IsFlag () || ( feature->mState == state )) return false;
	feature->mState = state;
	return true;
}

//----------------------------------------------------------------//
// A flag takes any state; a switch only one of its options.
bool KGEPermutations::SetState ( const USHashedString& name, u32 state ) {

	Feature* feature = this->Find ( name );
	if ( !feature ) return false;
	// This bound keeps mState a valid index into mOptions, which ValueHash, Snapshot and the
	// descriptions read without checking.
	if ( !feature->IsFlag () && ( state >= feature->mOptions.size ())) return false;
	bool changed = feature->mState != state;
	feature->mState = state;
	return changed;
}

//----------------------------------------------------------------//
bool KGEPermutations::SetStateByOrdinal ( u32 position, u32 state ) {
	if ( position >= this->mFeatures.size ()) return false;
	// Positions follow ascending name hashes, not the order of adding: features hashing to 30, 10
	// and 20 have positions 2, 0 and 1. Adding a feature can therefore shift the positions of
	// others.
	return this->SetState ( std::next ( this->mFeatures.begin (), position )->second.mName, state );
}

//----------------------------------------------------------------//
bool KGEPermutations::SetSwitch ( const USHashedString& name, u32 option ) {

	Feature* feature = this->Find ( name );
	if ( !feature || feature->IsFlag () || ( option >= feature->mOptions.size ()) || ( feature->mState == option )) return false;
	feature->mState = option;
	return true;
}

//----------------------------------------------------------------//
bool KGEPermutations::SetSwitchByOption ( const USHashedString& name, const USHashedString& option ) {
	s32 index = this->GetSwitchIndex ( name, option );
	// The sign is tested before the cast, so the -1 for an unknown name or option never reaches
	// SetSwitch as a huge index.
	return ( index >= 0 ) && this->SetSwitch ( name, ( u32 )index );
}

//----------------------------------------------------------------//
// A flag gives its name's hash while on; a switch its option's hash.
u32 KGEPermutations::ValueHash ( const Feature& feature ) const {

	if ( feature.IsFlag ()) {
		// The hook receives on only for state 1 and has the last word; without a hook any state
		// other than 0 counts as on.
		bool on = this->mFlagHook ? this->mFlagHook ( feature.mName, feature.mState == 1 ) : ( feature.mState != 0 );
		return on ? feature.mName.GetHash () : 0;
	}
	USHashedString option = feature.mOptions [ feature.mState ];
	// The hook's answer is hashed as it comes, without a check against the feature's options, so
	// an override can lead to a key that no plain state gives.
	return ( this->mSwitchHook ? this->mSwitchHook ( feature.mName, option ) : option ).GetHash ();
}

//----------------------------------------------------------------//
void KGEPermutations::Snapshot ( SnapshotArray& snapshot ) const {

	static const USHashedString trueName ( "true" );
	static const USHashedString falseName ( "false" );

	snapshot.clear ();
	for ( const auto& entry : this->mFeatures ) {
		const Feature& feature = entry.second;
		// Snapshots report the stored states and bypass the hooks, so they can differ from what
		// ComputeKey folded in. Unlike in EnumeratePermutations, a flag's value here is the name
		// "true" or "false".
		SnapshotEntry item { feature.mName, feature.mState, feature.mState ? trueName : falseName };
		if ( !feature.IsFlag ()) {
			item.mValue = feature.mOptions [ feature.mState ];
		}
		snapshot.push_back ( item );
	}
}
