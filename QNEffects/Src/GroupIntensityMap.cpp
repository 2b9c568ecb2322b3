/*
 * Keeps intensities in a map keyed by name hash and hands them to Lua. Set is the one place where
 * an entry comes in; Seek and Find look one up without adding it, and PushAll lays the entries on
 * the Lua stack as name and value pairs.
 */
#include "QNEffects/Src/GroupIntensityMap.h"
#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// GroupIntensityMap
//================================================================//

//----------------------------------------------------------------//
const GroupIntensity* GroupIntensityMap::Find ( const USHashedString& name ) const {
	auto found = this->mEntries.find ( name.GetHash ());
	return found == this->mEntries.end () ? nullptr : &found->second;
}

//----------------------------------------------------------------//
int GroupIntensityMap::PushAll ( KGELuaState& state, const char* function ) const {

	size_t count = 2 * this->mEntries.size ();
	// Asked before the first push, so a refusal leaves no half list behind; three groups need room
	// for six results.
	if ( !KGELuaClass::RoomForResults ( state, count, function )) return 0;

	for ( const auto& entry : this->mEntries ) {
		state.PushString ( entry.second.mName.GetText ());
		state.PushFloat ( entry.second.mValue );
	}
	return ( int )count;
}

//----------------------------------------------------------------//
USHashedString GroupIntensityMap::ReadName ( KGELuaState& state, int index ) {

	int type = lua_type ( state, index );
	if ( type != LUA_TSTRING && type != LUA_TNUMBER ) return USHashedString ();

	// a copy, so a number's conversion to text leaves the argument as it was
	lua_pushvalue ( state, index );
	// Built while the copy is still on the stack, since Lua keeps the text alive only as long as
	// its value is reachable.
	USHashedString name ( lua_tostring ( state, -1 ));
	lua_pop ( state, 1 );
	return name;
}

//----------------------------------------------------------------//
bool GroupIntensityMap::Seek ( const USHashedString& name, float fTarget, float fDuration ) {

	auto found = this->mEntries.find ( name.GetHash ());
	if ( found == this->mEntries.end ()) return false;
	found->second.Seek ( fTarget, fDuration );
	return true;
}

//----------------------------------------------------------------//
GroupIntensity& GroupIntensityMap::Set ( const USHashedString& name, float fValue ) {

	// emplace leaves a known hash's entry alone, so just the value is replaced by the line below.
	GroupIntensity& intensity = this->mEntries.emplace ( name.GetHash (), GroupIntensity ( name )).first->second;
	intensity.Set ( fValue );
	return intensity;
}
