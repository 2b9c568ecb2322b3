#ifndef QN_GROUP_INTENSITY_MAP_H
#define QN_GROUP_INTENSITY_MAP_H

#include "QNEffects/Src/GroupIntensity.h"

#include <map>

class KGELuaState;

//================================================================//
// GroupIntensityMap
//================================================================//
// The named intensities of one singleton (the effects, the light
// environment), one per name ever set, kept and walked in ascending order
// of the names' hashes. Names are told apart by their hash alone.
class GroupIntensityMap {
private:

	std::map < u32, GroupIntensity >    mEntries;   // by name hash

public:

	//----------------------------------------------------------------//
	void                    Clear           () { this->mEntries.clear (); }
	const GroupIntensity*   Find            ( const USHashedString& name ) const;
	template < typename FUNC >
	void ForEach ( FUNC func ) const {
		for ( const auto& entry : this->mEntries ) {
			func ( entry.second );
		}
	}
	// Pushes the name and value of every entry; answers the count pushed,
	// none when a call can't return that many.
	int                     PushAll         ( KGELuaState& state, const char* function ) const;
	// Argument index as a name: a string, or a number as its text; anything
	// else (nothing, nil, a table) is the empty name.
	static USHashedString   ReadName        ( KGELuaState& state, int index );
	// Starts a seek of a known group from its value; false, doing nothing,
	// for a name never set.
	bool                    Seek            ( const USHashedString& name, float fTarget, float fDuration );
	// Settles the group on the value, ending any seek; a new name is added
	// and a known hash keeps the text it was first set with.
	GroupIntensity&         Set             ( const USHashedString& name, float fValue );
	// Moves every seek on by dt and hands each intensity that changed to
	// changed, in ascending hash order.
	template < typename FUNC >
	void Step ( float fDt, FUNC changed ) {
		for ( auto& entry : this->mEntries ) {
			if ( entry.second.Step ( fDt )) {
				changed ( entry.second );
			}
		}
	}
};

#endif
