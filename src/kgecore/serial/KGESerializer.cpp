#include "kgecore/serial/KGESerializer.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEScopeHold.h"
#include "kgecore/lua/KGELuaRuntime.h"
#include "uslscore/stream/USFileStream.h"
#include "uslscore/stream/USMemStream.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Lua stack slots a step of the writer or the registration needs at most.
const int STACK_SLOTS = 8;

//----------------------------------------------------------------//
// Text that loads back as exactly the number: the short form tostring
// uses when it is exact, else all the digits; the infinities and NaN as the
// divisions that make them.
std::string NumberText ( double number ) {

	if ( std::isnan ( number )) return "0/0";
	if ( std::isinf ( number )) return number > 0 ? "1/0" : "-1/0";

	char text [ 32 ];
	snprintf ( text, sizeof ( text ), "%.14g", number );
	if ( strtod ( text, nullptr ) != number ) {
		snprintf ( text, sizeof ( text ), "%.17g", number );
	}
	return text;
}

//----------------------------------------------------------------//
// The string at the index as the inside of a double-quoted Lua literal.
// Zero and the other control bytes are escaped, so no byte is lost.
std::string EscapedText ( KGELuaState& state, int index ) {

	size_t length = 0;
	const char* text = lua_tolstring ( state, index, &length );
	std::string escaped;
	escaped.reserve ( length );

	for ( size_t i = 0; i < length; ++i ) {
		u8 c = ( u8 )text [ i ];
		switch ( c ) {
			case 7:     escaped += "\\a"; break;
			case 8:     escaped += "\\b"; break;
			case 9:     escaped += "\\t"; break;
			case 10:    escaped += "\\n"; break;
			case 11:    escaped += "\\v"; break;
			case 12:    escaped += "\\f"; break;
			case 13:    escaped += "\\r"; break;
			case '"':   escaped += "\\\""; break;
			case '\'':  escaped += "\\'"; break;
			case '\\':  escaped += "\\\\"; break;
			default:
				if ( c < 32 || c == 127 ) {
					char code [ 8 ];
					snprintf ( code, sizeof ( code ), "\\%03u", ( unsigned )c );
					escaped += code;
				}
				else {
					escaped += ( char )c;
				}
		}
	}
	return escaped;
}

//----------------------------------------------------------------//
// A name the script can use as an expression: names joined by dots.
bool IsLuaName ( const std::string& name ) {

	bool atStart = true;
	for ( char c : name ) {
		if ( c == '.' && !atStart ) {
			atStart = true;
			continue;
		}
		bool letter = isalpha (( u8 )c ) || c == '_';
		if ( !letter && ( atStart || !isdigit (( u8 )c ))) return false;
		atStart = false;
	}
	return !atStart;
}

//----------------------------------------------------------------//
std::string Indent ( u32 depth ) {
	return std::string ( depth, '\t' );
}

//----------------------------------------------------------------//
// The key part of an entry: "[ key ]\t= " or "[ \"key\" ] = " after the
// lead; false for a key of any other type.
bool KeyText ( KGELuaState& state, int index, const std::string& lead, std::string& text ) {

	switch ( lua_type ( state, index )) {
		case LUA_TNUMBER:
			text = lead + "[ " + NumberText ( lua_tonumber ( state, index )) + " ]\t= ";
			return true;
		case LUA_TSTRING:
			text = lead + "[ \"" + EscapedText ( state, index ) + "\" ] = ";
			return true;
	}
	return false;
}

//----------------------------------------------------------------//
void WriteText ( USStream& stream, const std::string& text ) {
	stream.WriteBytes ( text.data (), ( u32 )text.size ());
}

//----------------------------------------------------------------//
std::string ObjectsText ( u32 id ) {
	char text [ 32 ];
	snprintf ( text, sizeof ( text ), "objects [ 0x%08X ]", id );
	return text;
}

//----------------------------------------------------------------//
// Marks or unmarks the table on the top as one being written.
void MarkOnPath ( KGELuaState& state, int path, bool mark ) {
	state.PushCopy ( -1 );
	if ( mark ) {
		lua_pushboolean ( state, 1 );
	}
	else {
		lua_pushnil ( state );
	}
	lua_rawset ( state, path );
}

//----------------------------------------------------------------//
bool IsOnPath ( KGELuaState& state, int path, int index ) {
	state.PushCopy ( index );
	lua_rawget ( state, path );
	bool onPath = lua_toboolean ( state, -1 ) != 0;
	state.PopValues ( 1 );
	return onPath;
}

//================================================================//
// RunningScope
//================================================================//
// Marks a serialization as running. A script that a serialization calls
// (a "getClassName") could otherwise start another one from inside it, and
// so on until the native stack runs out.
bool sRunning = false;

class RunningScope {
public:
	RunningScope () { sRunning = true; }
	~RunningScope () { sRunning = false; }
	RunningScope ( const RunningScope& ) = delete;
	RunningScope& operator = ( const RunningScope& ) = delete;
};

//----------------------------------------------------------------//
bool RefusedWhileRunning () {
	if ( sRunning ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESerializer: refused, a serialization is already running" );
	}
	return sRunning;
}

//----------------------------------------------------------------//
// The Lua functions raise an error instead of going on.
int RaiseWhileRunning ( lua_State* L ) {
	return luaL_error ( L, "KGESerializer: refused, a serialization is already running" );
}

} // namespace

//================================================================//
// StatementParts
//================================================================//
// A Lua function holds at most 65,536 constants, and a big graph needs more
// in one place. Statements therefore go in parts: the first PART_STATEMENTS
// where they stand, each further run of them in a function of its own,
// "do local function part () ... end part () end", which has its own
// constants and reaches the enclosing locals as upvalues.
class KGESerializer::StatementParts {
public:

	static constexpr u32 PART_STATEMENTS = 4096;

	StatementParts ( USStream& stream, const char* indent, u32 written = 0 ) :
		mStream ( stream ),
		mIndent ( indent ),
		mCount ( written ) {
	}

	~StatementParts () {
		this->Close ();
	}

	// Before each statement. A new part first gets the text that sets up what
	// the statement relies on.
	void Next ( const std::string& reopen = "" ) {
		if ( this->mCount++ < PART_STATEMENTS ) return;
		this->Close ();
		this->mStream.Print ( "%sdo local function part ()\n", this->mIndent );
		this->mStream.WriteBytes ( reopen.data (), ( u32 )reopen.size ());
		this->mInPart = true;
		this->mCount = 1;
	}

	void Close () {
		if ( this->mInPart ) {
			this->mStream.Print ( "%send part () end\n", this->mIndent );
		}
		this->mInPart = false;
	}

	StatementParts ( const StatementParts& ) = delete;
	StatementParts& operator = ( const StatementParts& ) = delete;

private:

	USStream&       mStream;
	const char*     mIndent;
	u32             mCount;
	bool            mInPart = false;
};

//================================================================//
// KGESerializer
//================================================================//

//----------------------------------------------------------------//
KGESerializer::KGESerializer () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGESerializerBase )
	RTTI_END
}

//----------------------------------------------------------------//
KGESerializer::~KGESerializer () {
	this->Clear ();
}

//----------------------------------------------------------------//
void KGESerializer::Clear () {
	KGESerializerBase::Clear ();
	this->mPending.clear ();
	this->mReturns.clear ();
}

//----------------------------------------------------------------//
const char* KGESerializer::GetDeserializerClassName () {
	return "KGEDeserializer";
}

//================================================================//
// KGESerializer: registration
//================================================================//

//----------------------------------------------------------------//
u32 KGESerializer::AffirmObjectID ( KGELuaObject* object ) {

	if ( !object ) return 0;
	KGELuaStateGuard state = object->PushUserdataScoped ();
	if ( state.IsNull ()) return 0;
	return this->AffirmValueID ( state, -1 );
}

//----------------------------------------------------------------//
// The value and everything it reaches, in the order a depth-first walk
// meets them. The walk keeps its own stack in a Lua table, so no chain of
// tables is too long or too deep for it.
u32 KGESerializer::AffirmValueID ( KGELuaState& state, int index ) {

	index = state.AbsoluteIndex ( index );
	u32 id = this->GetID ( state, index );
	if ( id ) return id;

	int type = lua_type ( state, index );
	if ( type != LUA_TTABLE && type != LUA_TUSERDATA ) return 0;

	KGELuaStateGuard guard ( state );
	if ( !lua_checkstack ( state, STACK_SLOTS )) return 0;

	lua_newtable ( state );
	int work = state.StackTop ();
	state.PushCopy ( index );
	lua_rawseti ( state, work, 1 );

	for ( int count = 1; count > 0; ) {
		lua_rawgeti ( state, work, count );
		lua_pushnil ( state );
		lua_rawseti ( state, work, count-- );
		this->RegisterValue ( state, -1, work, count );
		state.PopValues ( 1 );
	}
	return this->GetID ( state, index );
}

//----------------------------------------------------------------//
// The name the script makes the object by: what its "getClassName" answers,
// as a script-made subclass names itself. A name that is not a Lua name
// would break the script or run as code in it: the engine's name stands in.
std::string KGESerializer::ClassNameOf ( KGELuaState& state, int index, KGELuaObject& object ) {

	std::string name = object.TypeName ();

	KGELuaStateGuard guard ( state );
	if ( state.PushMethod ( index, "getClassName" )) {
		if ( state.DebugCall ( 1, 1, "an object's getClassName" ) == 0 ) {
			name = state.ValueOr < std::string >( -1, "" );
		}
		else {
			name.clear ();
		}
	}
	if ( !IsLuaName ( name )) {
		KGELogMgr::Log ( KGELogMgr::LOG_WARNING, "KGESerializer: class name '%s' is no Lua name; writing the object as a %s", name.c_str (), object.TypeName ());
		name = object.TypeName ();
	}
	return name;
}

//----------------------------------------------------------------//
// Maps one value met by the walk and adds the values it leads to onto the
// work stack, the first on top.
void KGESerializer::RegisterValue ( KGELuaState& state, int index, int work, int& count ) {

	index = state.AbsoluteIndex ( index );
	if ( this->GetID ( state, index )) return;

	int first = count + 1;

	if ( state.IsOfType ( index, LUA_TUSERDATA )) {

		KGELuaObject* object = state.RawObjectAt ( index );
		if ( !object ) return;

		KGEScopeHold hold ( object );
		std::string name = this->ClassNameOf ( state, index, *object );
		u32 id = this->AffirmID ( state, index );
		ObjectEntry& entry = this->mObjectMap [ id ];
		entry.mObject.Set ( object );
		entry.mUserdata.HoldStrong ( state, index );
		entry.mClassName = name;
		this->mPending.push_back ( id );

		if ( !object->IsSingleton ()) {
			object->PushMemberTable ( state );
			if ( state.IsOfType ( -1, LUA_TTABLE )) {
				lua_rawseti ( state, work, ++count );
			}
			else {
				state.PopValues ( 1 );
			}
		}
		return;
	}

	if ( !state.IsOfType ( index, LUA_TTABLE )) return;

	u32 id = this->AffirmID ( state, index );
	this->mTableMap [ id ].HoldStrong ( state, index );

	for ( int table = state.BeginTableIteration ( index ); state.NextTableEntry ( table ); ) {
		if ( state.IsTableOrUserdata ( -1 ) && !this->GetID ( state, -1 )) {
			state.PushCopy ( -1 );
			lua_rawseti ( state, work, ++count );
		}
	}

	for ( int low = first, high = count; low < high; ++low, --high ) {
		lua_rawgeti ( state, work, low );
		lua_rawgeti ( state, work, high );
		lua_rawseti ( state, work, low );
		lua_rawseti ( state, work, high );
	}
}

//----------------------------------------------------------------//
void KGESerializer::Serialize ( KGELuaState& state, int index ) {
	if ( RefusedWhileRunning ()) return;
	RunningScope running;
	this->mReturns.push_back ( this->AffirmValueID ( state, index ));
}

//----------------------------------------------------------------//
void KGESerializer::Serialize ( KGELuaObject* object ) {

	if ( !object ) return;
	KGELuaStateGuard state = object->PushUserdataScoped ();
	if ( state.IsNull ()) return;
	this->Serialize ( state, -1 );
}

//================================================================//
// KGESerializer: writing
//================================================================//

//----------------------------------------------------------------//
bool KGESerializer::SerializeToFile ( const char* filename ) {

	USFileStream file;
	if ( !file.OpenSave ( filename )) return false;
	bool written = this->SerializeToStream ( file );
	bool failed = file.HasFailed ();
	if ( file.CloseSave ( written, true )) return true;
	if ( !written && !failed ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESerializer: '%s' was not written", filename );
	}
	return false;
}

//----------------------------------------------------------------//
// The object initializers are written first, aside: the objects they
// register on the way bring tables whose initializers must be written too.
bool KGESerializer::SerializeToStream ( USStream& stream ) {

	if ( RefusedWhileRunning ()) return false;
	RunningScope running;

	KGELuaStateGuard state = KGELuaRuntime::OpenScopedState ();
	if ( state.IsNull () ) return false;
	if ( !lua_checkstack ( state, STACK_SLOTS )) return false;

	USMemStream objectInits;
	this->WriteObjectInits ( objectInits, state );

	stream.Print ( "%s\n", this->GetFileMagic ());
	stream.Print ( "serializer = ... or %s.new ()\n", this->GetDeserializerClassName ());
	stream.Print ( "\n" );
	stream.Print ( "local function init ( objects )\n\n" );

	this->WriteTableInits ( stream, state );
	objectInits.SetCursor ( 0 );
	stream.WriteStream ( objectInits );

	stream.Print ( "end\n\n" );
	this->WriteDeclarations ( stream );
	stream.Print ( "init ( objects )\n" );
	this->WriteReturns ( stream );
	return true;
}

//----------------------------------------------------------------//
std::string KGESerializer::SerializeToString () {

	USMemStream stream;
	this->SerializeToStream ( stream );
	stream.SetCursor ( 0 );
	return stream.ReadString ( stream.GetLength ());
}

//----------------------------------------------------------------//
// The first StatementParts::PART_STATEMENTS declarations make the table;
// any more are set in it afterwards, in parts.
void KGESerializer::WriteDeclarations ( USStream& stream ) {

	std::vector < std::pair < u32, std::string >> declarations;
	for ( auto& table : this->mTableMap ) {
		declarations.push_back ({ table.first, "{}" });
	}
	size_t tables = declarations.size ();
	for ( auto& object : this->mObjectMap ) {
		KGELuaObject* instance = object.second.mObject.Get ();
		if ( !instance || instance->IsSingleton ()) continue;
		char text [ 32 ];
		snprintf ( text, sizeof ( text ), ".new (), 0x%08X )", object.first );
		declarations.push_back ({ object.first, "serializer:registerObjectID ( " + object.second.mClassName + text });
	}

	size_t inTable = std::min < size_t >( declarations.size (), StatementParts::PART_STATEMENTS );
	stream.Print ( "--Declaring Objects\n" );
	stream.Print ( "local objects = {\n\n" );
	for ( size_t i = 0; i < inTable; ++i ) {
		if ( i == 0 && tables ) stream.Print ( "\t--Declaring Tables\n" );
		if ( i == tables ) stream.Print ( "\t--Declaring Instances\n" );
		stream.Print ( "\t[ 0x%08X ] = %s,\n", declarations [ i ].first, declarations [ i ].second.c_str ());
		if ( i + 1 == tables || i + 1 == declarations.size ()) stream.Print ( "\n" );
	}
	stream.Print ( "}\n\n" );

	StatementParts parts ( stream, "", StatementParts::PART_STATEMENTS );
	for ( size_t i = inTable; i < declarations.size (); ++i ) {
		parts.Next ();
		stream.Print ( "\tobjects [ 0x%08X ] = %s\n", declarations [ i ].first, declarations [ i ].second.c_str ());
	}
	parts.Close ();
	if ( inTable < declarations.size ()) stream.Print ( "\n" );
}

//----------------------------------------------------------------//
// The entries of a table written in place, and tables it holds that are not
// declared written in place inside it. The tables open on the way are kept
// on the Lua stack, two slots each, and a table already open is left out
// rather than written forever. Answers the number of entries written.
u32 KGESerializer::WriteNestedTable ( USStream& stream, KGELuaState& state, int index, u32 depth ) {

	struct Frame {
		u32     mDepth;
		u32     mWritten;
	};

	KGELuaStateGuard guard ( state );
	index = state.AbsoluteIndex ( index );

	lua_newtable ( state );
	int path = state.StackTop ();

	std::vector < Frame > frames;
	state.PushCopy ( index );
	MarkOnPath ( state, path, true );
	frames.push_back ({ depth, 0 });
	lua_pushnil ( state );

	for ( ;; ) {

		int table = state.StackTop () - 1;
		if ( !lua_next ( state, table )) {
			MarkOnPath ( state, path, false );
			state.PopValues ( 1 );
			Frame done = frames.back ();
			frames.pop_back ();
			if ( frames.empty ()) return done.mWritten;
			if ( done.mWritten ) {
				stream.Print ( "%s},\n", Indent ( done.mDepth - 1 ).c_str ());
			}
			else {
				stream.Print ( "},\n" );
			}
			continue;
		}

		// ..., table, key, value
		std::string value;
		bool inPlace = state.IsOfType ( -1, LUA_TTABLE ) && !this->GetID ( state, -1 );
		bool skip = inPlace ? IsOnPath ( state, path, -1 ) : !this->ValueText ( state, -1, true, value );
		if ( inPlace && !skip && !lua_checkstack ( state, STACK_SLOTS )) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGESerializer: tables nested too deep; the innermost are left out" );
			skip = true;
		}
		if ( skip ) {
			state.PopValues ( 1 );
			continue;
		}

		Frame& frame = frames.back ();
		if ( frame.mWritten++ == 0 ) {
			stream.Print ( "\n" );
		}
		std::string key;
		if ( KeyText ( state, -2, Indent ( frame.mDepth ), key )) {
			WriteText ( stream, key );
		}

		if ( inPlace ) {
			stream.Print ( "{" );
			MarkOnPath ( state, path, true );
			frames.push_back ({ frame.mDepth + 1, 0 });
			lua_pushnil ( state );
			continue;
		}
		WriteText ( stream, value + ",\n" );
		state.PopValues ( 1 );
	}
}

//----------------------------------------------------------------//
void KGESerializer::WriteObjectInit ( USStream& stream, KGELuaState& state, u32 id, ObjectEntry& entry ) {

	KGELuaObject* object = entry.mObject.Get ();
	if ( !object ) return;

	KGEScopeHold hold ( object );
	KGELuaStateGuard guard ( state );
	const char* name = entry.mClassName.c_str ();

	stream.Print ( "\t--%s\n", name );
	stream.Print ( "\tserializer:initObject (\n" );

	if ( object->IsSingleton ()) {
		stream.Print ( "\t\t%s,\n", name );
		stream.Print ( "\t\tnil,\n" );
	}
	else {
		stream.Print ( "\t\tobjects [ 0x%08X ],\n", id );
		object->PushMemberTable ( state );
		stream.Print ( "\t\tobjects [ 0x%08X ],\n", this->AffirmValueID ( state, -1 ));
		state.PopValues ( 1 );
	}

	lua_newtable ( state );
	int fields = state.StackTop ();
	object->WriteSerialized ( state, *this );
	stream.Print ( "\t\t{" );
	u32 written = this->WriteNestedTable ( stream, state, fields, 3 );
	stream.Print ( written ? "\t\t}\n" : "}\n" );

	stream.Print ( "\t)\n\n" );
}

//----------------------------------------------------------------//
// Objects that a WriteSerialized registers join the pending ones.
void KGESerializer::WriteObjectInits ( USStream& stream, KGELuaState& state ) {

	StatementParts parts ( stream, "\t" );
	while ( !this->mPending.empty ()) {
		u32 id = this->mPending.front ();
		this->mPending.pop_front ();
		auto found = this->mObjectMap.find ( id );
		if ( found != this->mObjectMap.end ()) {
			parts.Next ();
			this->WriteObjectInit ( stream, state, id, found->second );
		}
	}
}

//----------------------------------------------------------------//
void KGESerializer::WriteReturns ( USStream& stream ) {

	if ( this->mReturns.empty ()) return;

	stream.Print ( "\n" );
	stream.Print ( "--Returning Tables\n" );
	stream.Print ( "return " );

	for ( size_t i = 0; i < this->mReturns.size (); ++i ) {
		if ( i ) {
			stream.Print ( ", " );
		}
		WriteText ( stream, this->ReturnText ( this->mReturns [ i ]));
	}
	stream.Print ( "\n" );
}

//----------------------------------------------------------------//
// A value that could not be registered still holds its place in the list.
std::string KGESerializer::ReturnText ( u32 id ) {

	if ( !id ) return "nil";
	auto found = this->mObjectMap.find ( id );
	if ( found != this->mObjectMap.end ()) {
		KGELuaObject* object = found->second.mObject.Get ();
		if ( object && object->IsSingleton ()) return found->second.mClassName;
	}
	return ObjectsText ( id );
}

//----------------------------------------------------------------//
// Entries whose value the script cannot rebuild write nothing, not even
// their key.
void KGESerializer::WriteStatements ( USStream& stream, KGELuaState& state, int index, u32 id, StatementParts& parts ) {

	KGELuaStateGuard guard ( state );
	std::string reopen = "\ttable = " + ObjectsText ( id ) + "\n";

	for ( int table = state.BeginTableIteration ( index ); state.NextTableEntry ( table ); ) {
		std::string key;
		std::string value;
		if ( !this->ValueText ( state, -1, false, value ) || !KeyText ( state, -2, "\ttable ", key )) continue;
		parts.Next ( reopen );
		WriteText ( stream, key + value + "\n" );
	}
}

//----------------------------------------------------------------//
void KGESerializer::WriteTableInits ( USStream& stream, KGELuaState& state ) {

	if ( this->mTableMap.empty ()) return;

	stream.Print ( "\t--Initializing Tables\n" );
	stream.Print ( "\tlocal table\n\n" );

	StatementParts parts ( stream, "\t" );
	for ( auto& table : this->mTableMap ) {
		KGELuaStateGuard guard ( state );
		if ( !table.second.Push ( state )) continue;
		parts.Next ();
		stream.Print ( "\ttable = objects [ 0x%08X ]\n", table.first );
		this->WriteStatements ( stream, state, -1, table.first, parts );
		stream.Print ( "\n" );
	}
}

//----------------------------------------------------------------//
// The value at the index as the script writes it. Tables written in place
// are the caller's business. In the nested form (an object's own fields) a
// light userdata is an object identifier and full userdata are left out; in
// the statement form (a table's entries) objects are referred to through
// "objects", singletons by their class name. False for a value left out.
bool KGESerializer::ValueText ( KGELuaState& state, int index, bool nested, std::string& text ) {

	char buffer [ 32 ];

	switch ( lua_type ( state, index )) {

		case LUA_TBOOLEAN:
			text = lua_toboolean ( state, index ) ? "true" : "false";
			return true;

		case LUA_TLIGHTUSERDATA:
			if ( nested ) {
				snprintf ( buffer, sizeof ( buffer ), "0x%08X", ( u32 )( uintptr_t )lua_touserdata ( state, index ));
			}
			else {
				snprintf ( buffer, sizeof ( buffer ), "%p", lua_touserdata ( state, index ));
			}
			text = buffer;
			return true;

		case LUA_TNUMBER:
			text = NumberText ( lua_tonumber ( state, index ));
			return true;

		case LUA_TSTRING:
			text = "\"" + EscapedText ( state, index ) + "\"";
			return true;

		case LUA_TTABLE: {
			u32 id = this->GetID ( state, index );
			if ( !id ) return false;
			text = ObjectsText ( id );
			return true;
		}
		case LUA_TUSERDATA: {
			u32 id = nested ? 0 : this->GetID ( state, index );
			if ( !id ) return false;
			text = this->ReturnText ( id );
			return true;
		}
	}
	return false;
}

//================================================================//
// KGESerializer: Lua face
//================================================================//

//----------------------------------------------------------------//
void KGESerializer::RegisterClassTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "serializeToFile", _serializeToFile },
		{ "serializeToString", _serializeToString },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
void KGESerializer::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "exportToFile", _exportToFile },
		{ "exportToString", _exportToString },
		{ "serialize", _serialize },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//================================================================//
// KGESerializer: Lua functions
//================================================================//

//----------------------------------------------------------------//
// lua: ok = serializer:exportToFile ( filename )
// Saved as buffer:save saves: the file is replaced only once the whole script
// is on the disk; otherwise it stays as it was and one line says why. A file
// the game could not open for writing is kept.
int KGESerializer::_exportToFile ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESerializer, "US" )
	if ( sRunning ) return RaiseWhileRunning ( L );

	const char* filename = state.FileNameOr ( 2, nullptr );
	state.PushBool ( filename && self->SerializeToFile ( filename ));
	return 1;
}

//----------------------------------------------------------------//
// lua: serializer:exportToString ()
int KGESerializer::_exportToString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESerializer, "U" )
	if ( sRunning ) return RaiseWhileRunning ( L );

	std::string text = self->SerializeToString ();
	state.PushBytes ( text.data (), text.size ());
	return 1;
}

//----------------------------------------------------------------//
// lua: serializer:serialize ( value )
int KGESerializer::_serialize ( lua_State* L ) {
	KGE_LUA_SETUP ( KGESerializer, "U" )
	if ( sRunning ) return RaiseWhileRunning ( L );

	if ( state.IsOfType ( 2, LUA_TTABLE ) || state.IsOfType ( 2, LUA_TUSERDATA )) {
		self->Serialize ( state, 2 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: ok = KGESerializer.serializeToFile ( filename, value )
// Saved as serializer:exportToFile saves.
int KGESerializer::_serializeToFile ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	if ( sRunning ) return RaiseWhileRunning ( L );
	if ( !state.CheckArgTypes ( 1, "SU", true )) return 0;

	KGESerializer serializer;
	serializer.Serialize ( state, 2 );
	state.PushBool ( serializer.SerializeToFile ( state.FileNameOr ( 1, "" )));
	return 1;
}

//----------------------------------------------------------------//
// lua: KGESerializer.serializeToString ( value )
int KGESerializer::_serializeToString ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "" )

	if ( sRunning ) return RaiseWhileRunning ( L );
	if ( !state.CheckArgTypes ( 1, "U", true )) return 0;

	KGESerializer serializer;
	serializer.Serialize ( state, 1 );
	std::string text = serializer.SerializeToString ();
	state.PushBytes ( text.data (), text.size ());
	return 1;
}
