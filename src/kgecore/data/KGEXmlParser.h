#ifndef KGE_XML_PARSER_H
#define KGE_XML_PARSER_H

#include "kgecore/lua/KGELuaClass.h"

#include <string>

class TiXmlDocument;
class TiXmlNode;

//================================================================//
// KGEXmlParser
//================================================================//
// XML documents as trees of Lua tables, through TinyXML: per element its
// tag name ("type"), its attributes, its child elements grouped by tag name
// and its leading text ("value"). Documents nested deeper than MAX_DEPTH are
// refused before they are parsed: the parser and the conversion both recurse
// once per level.
class KGEXmlParser :
	public KGEGlobalClass < KGEXmlParser, KGELuaObject > {
public:

	static constexpr u32 MAX_DEPTH = 512;

private:

	//----------------------------------------------------------------//
	static int      _parseFile              ( lua_State* L );
	static int      _parseString            ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEXmlParser )

	//----------------------------------------------------------------//
	// Why TinyXML refused a document, and where: "Error document empty at row 1, column 1".
	static std::string DescribeError        ( const TiXmlDocument& document );
	// A file's bytes as text, read through the file layer, so documents in
	// mounted archives load too; empty when there are none.
	static std::string LoadText             ( const char* filename );
	// The deepest nesting of elements the text could hold; comments, CDATA,
	// declarations and quoted attribute values are passed over.
	static u32      MeasureDepth            ( const char* text );
	// Pushes the document's root element, or nil when it has none; nothing,
	// answering 0, for a document nested too deep. The source names the
	// document in reports.
	static int      PushDocument            ( KGELuaState& state, const char* text, const char* source = nullptr );
	// Pushes nothing, answering false, for a null node or one that is not an element.
	static bool     PushElement             ( KGELuaState& state, TiXmlNode* node );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEXmlParser            ();
	                ~KGEXmlParser           () override;
};

#endif
