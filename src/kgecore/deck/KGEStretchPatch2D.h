#ifndef KGE_STRETCH_PATCH_2D_H
#define KGE_STRETCH_PATCH_2D_H

#include "kgecore/deck/KGEDeck.h"
#include "uslscore/math/USRect.h"

//================================================================//
// KGEStretchPatchSpan
//================================================================//
// A row or column: its share of the native size, and whether it takes up
// the growth when the patch is scaled up.
struct KGEStretchPatchSpan {
	float   mPercent;
	bool    mCanStretch;
};

//================================================================//
// KGEStretchPatch2D
//================================================================//
// A rectangle cut into rows and columns, some of which stretch while the
// others keep their size when the patch is scaled: a nine-patch of any
// number of rows and columns. The scale comes from the device's world
// transform, which the deck draws with for the time of one item with the
// scale taken out.
class KGEStretchPatch2D :
	public KGEDeck {
public:

	// Per axis: the scale of the fixed spans and of the stretching ones.
	struct SpanScales {
		float   mFixed;
		float   mStretch;
	};

private:

	USLeanArray < KGEStretchPatchSpan > mRows;
	USLeanArray < KGEStretchPatchSpan > mCols;
	USRect                      mRect = { 0.0f, 0.0f, 0.0f, 0.0f };
	USLeanArray < USRect >      mUVRects;

	float           mColFixedSum = 0.0f;
	float           mColStretchSum = 0.0f;
	float           mRowFixedSum = 0.0f;
	float           mRowStretchSum = 0.0f;
	bool            mNeedsUpdate = true;

	//----------------------------------------------------------------//
	void            DrawPatch               ( u32 index, float xStretch, float yStretch );
	static int      SetSpanArg              ( lua_State* L, USLeanArray < KGEStretchPatchSpan > KGEStretchPatch2D::*spans );
	void            UpdateSums              ();

	//----------------------------------------------------------------//
	static int      _reserveColumns         ( lua_State* L );
	static int      _reserveRows            ( lua_State* L );
	static int      _reserveUVRects         ( lua_State* L );
	static int      _setColumn              ( lua_State* L );
	static int      _setRect                ( lua_State* L );
	static int      _setRow                 ( lua_State* L );
	static int      _setUVRect              ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEStretchPatch2D )

	//----------------------------------------------------------------//
	// The scales of an axis of native size and spans with those sums, laid
	// out at stretch factor; a degenerate axis gives finite scales.
	static SpanScales ComputeScales         ( float native, float stretch, float fixedSum, float stretchSum );
	void            ComputeBounds           ( USBox& bounds, u32 index ) override;
	void            ComputeMaxBounds        ( USBox& bounds ) override;
	// The offsets, scales and colour are not used: the scale comes from the
	// device's world transform and the quads take the pen colour.
	void            DrawIndex               ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color ) override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEStretchPatch2D       ();
	                ~KGEStretchPatch2D      () override;
};

#endif
