/*
 * Lets a script load grammar tables, parse a file or a string with them, and walk the resulting
 * tree through up to three callbacks. The tables must be loaded before a parse can use them, and
 * they stay for later parses. Each parse replaces the kept tree, and traversal then goes depth
 * first, handing each node to the callback set for its kind. The Lua functions return nothing to
 * the script, so failures they detect are told through the log.
 */
#include "kgecore/data/KGEParser.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/core/KGEScopeHold.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USFileStream.h"
#include "uslscore/util/USParser.h"

//================================================================//
// KGEParser
//================================================================//

//----------------------------------------------------------------//
// An inner node passes (id, line, name) at its start and (id) at its end;
// a leaf (id, line, value). An error in a callback is reported and the walk
// goes on.
void KGEParser::Call ( KGELuaMemberRef& callback, const USParseTreeNode& node, bool start, bool withName ) {

	KGELuaRuntime* runtime = KGELuaRuntime::FindOpen ();
	// An unset callback skips just its own node's report; Walk still goes on to the children.
	if ( !runtime || !this->HasMemberRef ( callback )) return;

	KGELuaStateGuard state = runtime->ScopedState ();
	// Lua wants the function below its arguments, so it is pushed first, and the counts given to
	// DebugCall must match the pushes that follow.
	if ( !this->PushMemberRef ( state, callback )) return;
	state.PushInt ( node.mID );
	if ( !start ) {
		state.DebugCall ( 1, 0, "KGEParser's callback" );
		return;
	}
	state.PushInt ( node.mLine );
	state.PushString ( withName ? node.mName.c_str () : node.mValue.c_str ());
	state.DebugCall ( 3, 0, "KGEParser's callback" );
}

//----------------------------------------------------------------//
KGEParser::KGEParser () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEParser::~KGEParser () {
}

//----------------------------------------------------------------//
void KGEParser::Parse ( USStream& stream, const char* source ) {

	// The old tree goes before parsing starts, so a failed parse can't leave it looking like the
	// new result.
	this->mTree.reset ();
	USParser parser;
	parser.Bind ( this->mTables );
	this->mTree = parser.ParseInput ( stream );
	if ( !this->mTree ) {
		std::string what = source ? std::string ( "'" ) + source + "'" : std::string ( "the text" );
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParser: %s gives no parse tree: %s at line %u", what.c_str (), parser.GetFailure (), parser.GetFailureLine ());
	}
}

//----------------------------------------------------------------//
// A callback may parse again and drop the tree, or try to delete the
// parser: the walk holds both meanwhile.
void KGEParser::Traverse () {

	KGEScopeHold hold ( this );
	// The member is null during the walk, so a callback that calls traverse again finds no tree
	// and returns at once instead of recursing.
	std::unique_ptr < USParseTreeNode > tree = std::move ( this->mTree );
	if ( tree ) {
		this->Walk ( *tree );
	}
	// A tree parsed by a callback is newer and stays; the walked one is then freed on return.
	if ( !this->mTree ) {
		this->mTree = std::move ( tree );
	}
}

//----------------------------------------------------------------//
// The parser keeps trees shallow enough for this recursion.
void KGEParser::Walk ( const USParseTreeNode& node ) {

	if ( node.IsTerminal ()) {
		this->Call ( this->mOnTerminal, node, true, false );
		return;
	}
	this->Call ( this->mOnStartNonterminal, node, true, true );
	// Children are reported between their parent's two calls: a node with two leaves gives start,
	// terminal, terminal, end.
	for ( u32 i = 0; i < node.GetChildCount (); ++i ) {
		this->Walk ( *node.GetChild ( i ));
	}
	this->Call ( this->mOnEndNonterminal, node, false, true );
}

//================================================================//
// KGEParser: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEParser::RegisterInterfaceTable ( KGELuaState& state ) {

	static const luaL_Reg methods [] = {
		{ "loadFile",           _loadFile },
		{ "loadRules",          _loadRules },
		{ "loadString",         _loadString },
		{ "setCallbacks",       _setCallbacks },
		{ "traverse",           _traverse },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: parser:loadFile ( path )
int KGEParser::_loadFile ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParser, "US" )

	const char* path = state.FileNameOr ( 2, "" );
	// A missing file returns before Parse, so the earlier tree survives, unlike after a syntax
	// error.
	if ( !KGELogMessages::CheckFileExists ( path, L )) return 0;

	USFileStream file;
	if ( file.OpenRead ( path )) {
		self->Parse ( file, path );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: parser:loadRules ( path )
int KGEParser::_loadRules ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParser, "US" )

	const char* path = state.FileNameOr ( 2, "" );
	if ( !KGELogMessages::CheckFileExists ( path, L )) return 0;
	// The tables are loaded in place and the kept tree is left alone; new rules matter from the
	// next parse on.
	if ( !self->mTables.LoadTables ( path )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParser:loadRules: '%s' is not a whole grammar table file; its tables may be incomplete", path );
	}
	else if ( self->mTables.mLalrStates.empty ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEParser:loadRules: '%s' holds no grammar tables", path );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: parser:loadString ( text )
int KGEParser::_loadString ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParser, "US" )

	size_t length = 0;
	// A number is not converted but parsed as empty text. The explicit length keeps zero bytes
	// inside the string.
	const char* text = state.IsOfType ( 2, LUA_TSTRING ) ? lua_tolstring ( L, 2, &length ) : "";
	USByteStream stream;
	stream.SetBuffer ( const_cast < char* >( text ), ( u32 )length, ( u32 )length );
	self->Parse ( stream );
	return 0;
}

//----------------------------------------------------------------//
// lua: parser:setCallbacks ( [ onStart [, onEnd [, onTerminal ]]])
// A missing or nil callback is unset.
int KGEParser::_setCallbacks ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParser, "U" )

	KGELuaMemberRef* callbacks [] = { &self->mOnStartNonterminal, &self->mOnEndNonterminal, &self->mOnTerminal };
	for ( int i = 0; i < 3; ++i ) {
		// The parser itself is argument 1, so callbacks sit at 2 to 4. With setCallbacks ( f ) the
		// top is 2: index 2 is set, 3 and 4 are cleared, even if an earlier call had set them.
		if ( state.IsNilAt ( i + 2 ) || ( i + 2 > state.StackTop ())) {
			self->ClearMemberRef ( *callbacks [ i ]);
		}
		else {
			self->SetMemberRef ( state, i + 2, *callbacks [ i ]);
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: parser:traverse ()
int KGEParser::_traverse ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEParser, "U" )
	self->Traverse ();
	return 0;
}
