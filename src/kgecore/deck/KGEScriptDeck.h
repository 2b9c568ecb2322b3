#ifndef KGE_SCRIPT_DECK_H
#define KGE_SCRIPT_DECK_H

#include "kgecore/deck/KGEDeck.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGEScriptDeck
//================================================================//
// A deck whose drawing and bounds are Lua functions; the draw function
// normally draws through KGEDraw. A failing function is reported with a
// traceback and the frame goes on.
class KGEScriptDeck :
	public KGEDeck {
private:

	USRect          mRect = { 0.0f, 0.0f, 0.0f, 0.0f };
	KGELuaMemberRef mOnDraw;
	KGELuaMemberRef mOnRect;
	KGELuaMemberRef mOnTotalRect;

	//----------------------------------------------------------------//
	// The rect function's four results, each pair put in order; the rect
	// without a function.
	USBox           CallRect                ( KGELuaMemberRef& ref, const char* what, int argCount, u32 index );

	//----------------------------------------------------------------//
	static int      _setDrawCallback        ( lua_State* L );
	static int      _setRect                ( lua_State* L );
	static int      _setRectCallback        ( lua_State* L );
	static int      _setTotalRectCallback   ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEScriptDeck )

	//----------------------------------------------------------------//
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	void            DrawIndex               ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEScriptDeck           ();
	                ~KGEScriptDeck          () override;
};

#endif
