/*
 * Turns XML text into nested Lua tables. Both Lua functions end in PushDocument, which measures
 * the nesting on the raw text, lets TinyXML parse it and has PushElement convert the root and, by
 * recursion, everything below it. The measuring must come first, because the parser itself
 * recurses and could exhaust the stack before any later check. A script gets a table, nil when
 * there is no root, or no value at all when the document is refused.
 */
#include "kgecore/data/KGEXmlParser.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USDataBuffer.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <set>

namespace {

//----------------------------------------------------------------//
// The text after the end mark, or the end of the text.
const char* SkipPast ( const char* text, const char* mark ) {
	const char* found = strstr ( text, mark );
	// A missing end mark uses up the rest of the text, which also ends the loop in MeasureDepth.
	return found ? found + strlen ( mark ) : text + strlen ( text );
}

//----------------------------------------------------------------//
// The text after the tag's '>', quoted values passed over; selfClosing is
// set when the tag ends with "/>".
const char* SkipTag ( const char* text, bool& selfClosing ) {

	// Holds the quote character that opened the current value, so a '>' or the other kind of quote
	// inside it is passed over.
	char quote = 0;
	char last = 0;
	for ( ; *text; ++text ) {
		char c = *text;
		if ( quote ) {
			if ( c == quote ) quote = 0;
		}
		else if (( c == '"' ) || ( c == '\'' )) {
			quote = c;
		}
		else if ( c == '>' ) {
			// For "br/>" the last character is '/', so the tag closes itself. In "a b='/'>" it is
			// the closing quote, so the tag stays open.
			selfClosing = last == '/';
			return text + 1;
		}
		last = c;
	}
	// The text ended inside the tag; it counts as an opened level, so the measure errs towards too
	// deep.
	selfClosing = false;
	return text;
}

//----------------------------------------------------------------//
// Whether a DOCTYPE declaration holds declarations of its own between
// brackets, which the XML reader cannot read past.
bool HasInternalSubset ( const char* text ) {
	const char* doctype = strstr ( text, "<!DOCTYPE" );
	if ( !doctype ) return false;
	const char* bracket = strchr ( doctype, '[' );
	const char* end = strchr ( doctype, '>' );
	// A bracket counts only before the first '>': "<!DOCTYPE a [<!ELEMENT a ANY>]>" has a subset,
	// while "<!DOCTYPE a><a>[1]</a>" has its bracket in the content.
	return bracket && ( !end || ( bracket < end ));
}

} // namespace

//================================================================//
// KGEXmlParser
//================================================================//

//----------------------------------------------------------------//
KGEXmlParser::KGEXmlParser () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGELuaObject )
	RTTI_END
}

//----------------------------------------------------------------//
KGEXmlParser::~KGEXmlParser () {
}

//----------------------------------------------------------------//
std::string KGEXmlParser::LoadText ( const char* filename ) {

	USDataBuffer buffer;
	buffer.Load ( filename );
	void* bytes = nullptr;
	u32 size = 0;
	buffer.Lock ( &bytes, &size );
	// The bytes are copied while the buffer is locked, so the string stays valid after Unlock. A
	// size still at 0 gives an empty string without touching the pointer.
	std::string text = size ? std::string ( static_cast < const char* >( bytes ), size ) : std::string ();
	buffer.Unlock ();
	return text;
}

//----------------------------------------------------------------//
u32 KGEXmlParser::MeasureDepth ( const char* text ) {

	u32 depth = 0;
	u32 deepest = 0;
	// Each branch moves text past the '<' just found, so the loop always advances. For
	// "<a><b/><c></c></a>" the depth runs 1, 1, 2, 1, 0 and the answer is 2.
	while (( text = strchr ( text, '<' ))) {
		if ( strncmp ( text, "<!--", 4 ) == 0 ) {
			text = SkipPast ( text, "-->" );
		}
		else if ( strncmp ( text, "<![CDATA[", 9 ) == 0 ) {
			text = SkipPast ( text, "]]>" );
		}
		else if (( text [ 1 ] == '!' ) || ( text [ 1 ] == '?' )) {
			text = SkipPast ( text, ">" );
		}
		else if ( text [ 1 ] == '/' ) {
			// Held at 0, since a stray closing tag would otherwise wrap the unsigned count round
			// to a huge depth.
			depth = depth ? depth - 1 : 0;
			text = SkipPast ( text, ">" );
		}
		else {
			bool selfClosing = false;
			text = SkipTag ( text + 1, selfClosing );
			// The increment runs only for a tag that stays open; a self-closing one adds no level.
			if ( !selfClosing && ( ++depth > deepest )) {
				deepest = depth;
			}
		}
	}
	return deepest;
}

//----------------------------------------------------------------//
std::string KGEXmlParser::DescribeError ( const TiXmlDocument& document ) {

	char where [ 64 ];
	// Two numbers of at most 11 characters and the fixed words need 40 bytes with the terminator,
	// so nothing is cut off.
	snprintf ( where, sizeof ( where ), " at row %d, column %d", document.ErrorRow (), document.ErrorCol ());
	return std::string ( document.ErrorDesc ()) + where;
}

//----------------------------------------------------------------//
// The root element's table, nil without a root, no values for a document
// too deep to parse safely.
int KGEXmlParser::PushDocument ( KGELuaState& state, const char* text, const char* source ) {

	// A depth of exactly 512 still passes; 513 is refused.
	if ( MeasureDepth ( text ) > MAX_DEPTH ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEXmlParser: a document nested deeper than %u is not parsed", MAX_DEPTH );
		return 0;
	}

	TiXmlDocument document;
	document.Parse ( text, nullptr, TIXML_DEFAULT_ENCODING );
	TiXmlElement* root = document.RootElement ();
	// The error flag is not consulted when there is a root, so a damaged document may still give a
	// table of what was read.
	if ( root ) {
		PushElement ( state, root );
		return 1;
	}
	// Reported even without a source name, whereas an ordinary parse error is logged only when a
	// source was given.
	if ( HasInternalSubset ( text )) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEXmlParser: %s has a DOCTYPE with an internal subset (declarations in [ ]), which the XML reader does not read: it gives nil",
			source ? source : "the document" );
	}
	else if ( source && document.Error ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "KGEXmlParser: '%s' is no XML document: %s", source, DescribeError ( document ).c_str ());
	}
	state.PushNil ();
	return 1;
}

//----------------------------------------------------------------//
bool KGEXmlParser::PushElement ( KGELuaState& state, TiXmlNode* node ) {

	TiXmlElement* element = node ? node->ToElement () : nullptr;
	// Each level keeps three tables on the Lua stack while its children are converted, so a deep
	// document outgrows the default stack and every call has to reserve its own slots.
	if ( !element || !lua_checkstack ( state, 6 )) return false;

	lua_newtable ( state );
	state.PushString ( element->Value ());
	lua_setfield ( state, -2, "type" );

	TiXmlAttribute* attribute = element->FirstAttribute ();
	// "attributes", "children" and "value" are left out when there is nothing to put in them, so
	// scripts must test for nil.
	if ( attribute ) {
		lua_newtable ( state );
		for ( ; attribute; attribute = attribute->Next ()) {
			state.PushString ( attribute->Value ());
			lua_setfield ( state, -2, attribute->Name ());
		}
		lua_setfield ( state, -2, "attributes" );
	}

	// The set visits each tag name once, giving one array per name. "<a><b/><c/><b/></a>" gives
	// two entries under b and one under c; order is kept within a name but not between names.
	std::set < std::string > names;
	for ( TiXmlElement* child = element->FirstChildElement (); child; child = child->NextSiblingElement ()) {
		names.insert ( child->Value ());
	}
	if ( !names.empty ()) {
		lua_newtable ( state );
		for ( const std::string& name : names ) {
			lua_newtable ( state );
			int count = 0;
			for ( TiXmlElement* child = element->FirstChildElement ( name ); child; child = child->NextSiblingElement ( name )) {
				if ( PushElement ( state, child )) {
					// The count rises only for a child that was pushed, which keeps the array free
					// of holes.
					lua_rawseti ( state, -2, ++count );
				}
			}
			lua_setfield ( state, -2, name.c_str ());
		}
		lua_setfield ( state, -2, "children" );
	}

	// Only the very first child node counts: "<a>x<b/></a>" has the value "x", "<a><b/>x</a>" has
	// none.
	TiXmlNode* first = element->FirstChild ();
	if ( first && first->ToText ()) {
		state.PushString ( first->Value ());
		lua_setfield ( state, -2, "value" );
	}
	return true;
}

//================================================================//
// KGEXmlParser: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEXmlParser::RegisterClassTable ( KGELuaState& state ) {

	static const luaL_Reg functions [] = {
		{ "parseFile",          _parseFile },
		{ "parseString",        _parseString },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: root = KGEXmlParser.parseFile ( filename )
// Read through the file layer, so documents in mounted archives load too.
int KGEXmlParser::_parseFile ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "S" )
	if ( !state.CheckArgTypes ( 1, "S", false )) return 0;

	const char* filename = state.FileNameOr ( 1, "" );
	if ( !KGELogMessages::CheckFileExists ( filename, L )) return 0;
	// The temporary string lives until PushDocument returns, so the pointer to its characters
	// stays valid throughout.
	return PushDocument ( state, LoadText ( filename ).c_str (), filename );
}

//----------------------------------------------------------------//
// lua: root = KGEXmlParser.parseString ( text )
int KGEXmlParser::_parseString ( lua_State* L ) {
	KGE_LUA_SETUP_CLASS ( "S" )
	if ( !state.CheckArgTypes ( 1, "S", false )) return 0;
	// With no source name, malformed text gives nil without a parse error in the log.
	return PushDocument ( state, state.ValueOr < const char* >( 1, "" ));
}
