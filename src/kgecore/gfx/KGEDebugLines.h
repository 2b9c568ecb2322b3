#ifndef KGE_DEBUG_LINES_H
#define KGE_DEBUG_LINES_H

#include "kgecore/lua/KGELuaClass.h"

//================================================================//
// KGEDebugLines
//================================================================//
// The engine's table of debug-line styles: for each kind of debug outline
// whether it is shown, its pen colour and its pen width. Drawing code binds a
// style before drawing its outline and draws nothing when Bind says no.
// A style id outside the table is refused with a log line everywhere.
class KGEDebugLines :
	public KGEGlobalClass < KGEDebugLines, KGELuaObject > {
public:

	enum {
		PARTITION_CELLS,
		PARTITION_PADDED_CELLS,
		PROP_MODEL_BOUNDS,
		PROP_WORLD_BOUNDS,
		TEXT_BOX,
		TEXT_BOX_BASELINES,
		TEXT_BOX_LAYOUT,
		TOTAL_STYLES,
	};

	struct Style {
		bool        mVisible = false;
		u32         mColor = 0xffffffff;
		float       mWidth = 1.0f;
	};

private:

	Style           mStyles [ TOTAL_STYLES ];

	//----------------------------------------------------------------//
	void            SetStyleAt              ( double styleID, float width, u32 color );
	void            ShowStyleAt             ( double styleID, bool show );
	Style*          StyleAt                 ( double styleID, const char* operation );

	//----------------------------------------------------------------//
	static int      _setStyle               ( lua_State* L );
	static int      _showStyle              ( lua_State* L );

public:

	KGE_LUA_SINGLETON_CLASS ( KGEDebugLines )

	//----------------------------------------------------------------//
	bool            Bind                    ( u32 styleID );
	bool            IsVisible               ( u32 styleID ) const;
	void            SetStyle                ( u32 styleID, float width, u32 color );
	void            ShowStyle               ( u32 styleID, bool show );

	void            RegisterClassTable      ( KGELuaState& state ) override;

	                KGEDebugLines           ();
	                ~KGEDebugLines          () override;
};

#endif
