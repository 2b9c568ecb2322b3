#ifndef KGE_DESERIALIZER_H
#define KGE_DESERIALIZER_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/serial/KGESerializerBase.h"

//================================================================//
// KGEDeserializer
//================================================================//
// The reading side of a KGESerializer script. The script does the work: it
// makes every object, registers it under its identifier and hands each one
// its member table and serialized fields through initObject. What stays
// here is the identifier -> object map, held weakly, by which ReadSerialized
// finds the objects another one referred to.
class KGEDeserializer :
	public KGESerializerBase {
private:

	//----------------------------------------------------------------//
	static int      _initObject             ( lua_State* L );
	static int      _registerObjectID       ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEDeserializer )

	enum {
		LOAD_OK             = 0,
		LOAD_NOT_CHUNK      = 2,
		LOAD_RUN_FAILED     = 3,
	};

	enum {
		MAGIC_FOUND         = 0,
		MAGIC_MISSING       = 1,
		MAGIC_NO_FILE       = 2,
	};

	//----------------------------------------------------------------//
	// The identifier a script or a serialized table carries at the index: a
	// whole number or a light userdata; 0 for anything else.
	static u32      IDAt                    ( KGELuaState& state, int index );
	int             IsSerializedFile        ( const char* filename );
	int             LoadFile                ( const char* filename );
	// Null for an identifier never registered or an object that has died.
	KGELuaObject*   ObjectForID             ( u32 id );
	void            RegisterObjectID        ( KGELuaObject* object, u32 id );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDeserializer         ();
};

#endif
