#ifndef KGE_SERIALIZER_BASE_H
#define KGE_SERIALIZER_BASE_H

#include "kgecore/lua/KGELuaObject.h"
#include "kgecore/core/KGEWeakPtr.h"

#include <map>
#include <string>

//================================================================//
// KGESerializerBase
//================================================================//
// What the writing and the reading side of a serialized script share: the
// script's first line and the identifiers of the objects and tables in it.
// Identifiers are numbered per serializer in the order values are met, from
// 1; 0 names nothing. Values are told apart by their Lua address, which the
// held references keep from being reused while a value is mapped.
class KGESerializerBase :
	public KGELuaObject {
protected:

	struct ObjectEntry {
		KGEWeakPtr < KGELuaObject > mObject;
		KGELuaRef                   mUserdata;      // writing side: keeps the object's Lua face alive
		std::string                 mClassName;
	};

	std::map < u32, ObjectEntry >   mObjectMap;
	std::map < u32, KGELuaRef >     mTableMap;

	//----------------------------------------------------------------//
	// The identifier of the value at the index, numbered anew when unknown.
	u32             AffirmID                ( KGELuaState& state, int index );

private:

	std::map < const void*, u32 >   mIDs;
	u32                             mLastID = 0;

public:

	//----------------------------------------------------------------//
	virtual const char*     GetFileMagic    ();
	virtual void            Clear           ();

	// 0 for a value the maps don't hold.
	u32             GetID                   ( KGELuaObject* object );
	u32             GetID                   ( KGELuaState& state, int index );

	const char*     TypeName                () const override { return "KGESerializerBase"; }

	                KGESerializerBase       ();
	                ~KGESerializerBase      () override;
};

#endif
