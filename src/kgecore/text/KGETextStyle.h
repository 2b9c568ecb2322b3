#ifndef KGE_TEXT_STYLE_H
#define KGE_TEXT_STYLE_H

#include "kgecore/node/KGENode.h"
#include "kgecore/text/KGETextStyleState.h"

//================================================================//
// KGETextStyle
//================================================================//
// A text style scripts make and text boxes use by name. It is a node only so
// that the text boxes depending on it update when its font or size changes;
// it has no attributes. The font is retained as a member.
class KGETextStyle :
	public virtual KGENode,
	public KGETextStyleState {
private:

	//----------------------------------------------------------------//
	static int      _getColor               ( lua_State* L );
	static int      _getFont                ( lua_State* L );
	static int      _getScale               ( lua_State* L );
	static int      _getSize                ( lua_State* L );
	static int      _setColor               ( lua_State* L );
	static int      _setFont                ( lua_State* L );
	static int      _setScale               ( lua_State* L );
	static int      _setSize                ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGETextStyle )

	//----------------------------------------------------------------//
	// Makes the glyph of the code available at the style's size; a style
	// without a font has nothing to ask.
	void            AffirmGlyph             ( u32 code );
	KGEFont*        GetFont                 () const { return this->mFont; }
	// A copy for a colour span: font, size and colour, not the scale.
	void            Init                    ( KGETextStyle& source );
	void            SetFont                 ( KGEFont* font );
	void            SetSize                 ( float size );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGETextStyle            ();
	                ~KGETextStyle           () override;
};

#endif
