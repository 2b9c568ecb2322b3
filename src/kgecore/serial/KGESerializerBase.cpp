/*
 * Numbers Lua values by address, so a table or object met twice keeps one identifier. AffirmID
 * hands out numbers, both GetID forms only look them up, and Clear empties the maps and restarts
 * the count.
 */
#include "kgecore/serial/KGESerializerBase.h"

//================================================================//
// KGESerializerBase
//================================================================//

//----------------------------------------------------------------//
KGESerializerBase::KGESerializerBase () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGESerializerBase::~KGESerializerBase () {
	// The qualified call skips virtual dispatch: the derived part is already destroyed here.
	this->KGESerializerBase::Clear ();
}

//----------------------------------------------------------------//
u32 KGESerializerBase::AffirmID ( KGELuaState& state, int index ) {

	const void* address = lua_topointer ( state, index );
	// An unknown address is inserted with 0, which marks it as unnumbered: after Clear the first
	// value gets 1, a second 2, and the first again 1.
	u32& id = this->mIDs [ address ];
	if ( !id ) {
		id = ++this->mLastID;
	}
	return id;
}

//----------------------------------------------------------------//
// Numbering starts again: no identifier outlives the values it named.
void KGESerializerBase::Clear () {
	this->mObjectMap.clear ();
	this->mTableMap.clear ();
	this->mIDs.clear ();
	this->mLastID = 0;
}

//----------------------------------------------------------------//
const char* KGESerializerBase::GetFileMagic () {
	return "--KGE";
}

//----------------------------------------------------------------//
u32 KGESerializerBase::GetID ( KGELuaObject* object ) {

	if ( !object ) return 0;
	KGELuaStateGuard state = object->PushUserdataScoped ();
	if ( state.IsNull ()) return 0;
	return this->GetID ( state, -1 );
}

//----------------------------------------------------------------//
u32 KGESerializerBase::GetID ( KGELuaState& state, int index ) {

	// A find, unlike the indexing in AffirmID, adds no entry for an unknown value.
	auto found = this->mIDs.find ( lua_topointer ( state, index ));
	return found == this->mIDs.end () ? 0 : found->second;
}
