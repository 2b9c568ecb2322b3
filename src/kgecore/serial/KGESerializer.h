#ifndef KGE_SERIALIZER_H
#define KGE_SERIALIZER_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/serial/KGESerializerBase.h"

#include <deque>
#include <string>
#include <vector>

class USStream;

//================================================================//
// KGESerializer
//================================================================//
// Writes tables and scriptable objects as a Lua script that rebuilds them
// when run with a KGEDeserializer. Every reachable table and object is
// declared once under its identifier; tables are refilled, objects made with
// their class's "new" and given back their member table and the fields their
// WriteSerialized wrote.
//
// A WriteSerialized that refers to another object stores the answer of
// AffirmObjectID as a light userdata; the script carries it as the number
// "0x%08X", which ReadSerialized hands to KGEDeserializer::ObjectForID.
class KGESerializer :
	public KGESerializerBase {
private:

	class StatementParts;

	std::deque < u32 >      mPending;       // objects whose initializer is not written yet
	std::vector < u32 >     mReturns;

	//----------------------------------------------------------------//
	std::string     ClassNameOf             ( KGELuaState& state, int index, KGELuaObject& object );
	void            RegisterValue           ( KGELuaState& state, int index, int work, int& count );
	std::string     ReturnText              ( u32 id );
	bool            ValueText               ( KGELuaState& state, int index, bool nested, std::string& text );
	u32             WriteNestedTable        ( USStream& stream, KGELuaState& state, int index, u32 depth );
	void            WriteObjectInit         ( USStream& stream, KGELuaState& state, u32 id, ObjectEntry& entry );
	void            WriteObjectInits        ( USStream& stream, KGELuaState& state );
	void            WriteStatements         ( USStream& stream, KGELuaState& state, int index, u32 id, StatementParts& parts );
	void            WriteTableInits         ( USStream& stream, KGELuaState& state );
	void            WriteDeclarations       ( USStream& stream );
	void            WriteReturns            ( USStream& stream );

	//----------------------------------------------------------------//
	static int      _exportToFile           ( lua_State* L );
	static int      _exportToString         ( lua_State* L );
	static int      _serialize              ( lua_State* L );
	static int      _serializeToFile        ( lua_State* L );
	static int      _serializeToString      ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGESerializer )

	//----------------------------------------------------------------//
	virtual const char*     GetDeserializerClassName    ();
	void                    Clear                       () override;

	u32             AffirmObjectID          ( KGELuaObject* object );
	u32             AffirmValueID           ( KGELuaState& state, int index );
	void            Serialize               ( KGELuaState& state, int index );
	void            Serialize               ( KGELuaObject* object );
	// Saved as a data buffer's save is (USFileStream::OpenSave): true once the
	// script has replaced the file; otherwise the file is as it was, said in a line.
	bool            SerializeToFile         ( const char* filename );
	// False, with nothing or part of the script written, when no Lua state
	// or stack room could be had or a serialization is already running.
	bool            SerializeToStream       ( USStream& stream );
	std::string     SerializeToString       ();

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGESerializer           ();
	                ~KGESerializer          () override;
};

#endif
