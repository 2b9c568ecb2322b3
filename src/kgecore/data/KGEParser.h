#ifndef KGE_PARSER_H
#define KGE_PARSER_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USCgt.h"
#include "uslscore/util/USParseTreeNode.h"

#include <memory>

class USStream;

//================================================================//
// KGEParser
//================================================================//
// Parses text for scripts with a compiled grammar: loadRules reads the
// tables, loadFile and loadString parse into a tree the parser keeps until
// the next parse, and traverse walks the tree through three callbacks.
class KGEParser :
	public virtual KGELuaObject {
private:

	USCgt                               mTables;
	std::unique_ptr < USParseTreeNode > mTree;
	KGELuaMemberRef                     mOnStartNonterminal;
	KGELuaMemberRef                     mOnEndNonterminal;
	KGELuaMemberRef                     mOnTerminal;

	//----------------------------------------------------------------//
	void            Call                    ( KGELuaMemberRef& callback, const USParseTreeNode& node, bool start, bool withName );
	void            Walk                    ( const USParseTreeNode& node );

	//----------------------------------------------------------------//
	static int      _loadFile               ( lua_State* L );
	static int      _loadRules              ( lua_State* L );
	static int      _loadString             ( lua_State* L );
	static int      _setCallbacks           ( lua_State* L );
	static int      _traverse               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEParser )

	//----------------------------------------------------------------//
	const USParseTreeNode*  GetTree         () const { return this->mTree.get (); }
	const USCgt&            GetTables       () const { return this->mTables; }
	// The tree becomes the parse's result: null after a syntax error.
	// A failed parse is logged, naming the source when one is given.
	void                    Parse           ( USStream& stream, const char* source = nullptr );
	void                    Traverse        ();

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEParser               ();
	                ~KGEParser              () override;
};

#endif
