#ifndef KGE_PROFILE_REPORT_BOX_BASE_H
#define KGE_PROFILE_REPORT_BOX_BASE_H

#include "kgecore/scene/KGEProp.h"
#include "kgecore/text/KGEFont.h"
#include "uslscore/math/USColorVec.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USRect.h"

#include <vector>

class KGEGfxDevice;
class USProfileEntryBase;
class USProfileReportBase;

//================================================================//
// KGEProfileReportBoxBase
//================================================================//
// What the GPU and CPU profile report boxes share: a rectangle of window
// pixels (y down) with a header band, column headers and striped rows, one
// row per sample with a bar, a history line and five numbers. The box keeps
// its font alive while it uses it. Draws nothing without a font or when the
// font has no glyph set to size its rows by.
class KGEProfileReportBoxBase :
	public KGEProp {
public:

	enum {
		ORIENTATION_UPRIGHT,
		ORIENTATION_TURNED_LEFT,        // +1.57 radians
		ORIENTATION_TURNED_RIGHT,       // -1.57 radians
	};

	static constexpr float kBandPad = 4.0f;
	static constexpr float kRowPad = 10.0f;
	static constexpr float kGraphHeight = 50.0f;

	// Bands (y ranges), header cells and columns (x ranges) of a box.
	struct Layout {
		float               mLineHeight = 0.0f;
		float               mBand = 0.0f;           // height of bands, cells and stripes
		float               mRowPitch = 0.0f;
		float               mPerfTop = 0.0f;
		float               mPerfBottom = 0.0f;
		float               mGraphTop = 0.0f;       // GPU box only
		float               mGraphBottom = 0.0f;
		float               mHeaderTop = 0.0f;
		float               mHeaderBottom = 0.0f;
		float               mRowsTop = 0.0f;
		float               mLeftCellX0 = 0.0f;
		float               mLeftCellX1 = 0.0f;
		float               mRightCellX0 = 0.0f;
		float               mRightCellX1 = 0.0f;
		std::vector < float > mColumnX;
		std::vector < float > mColumnWidth;
	};

	// One row pass over a report's entries.
	struct RowPass {
		KGEProfileReportBoxBase*    mBox;
		const Layout*               mLayout;
		float                       mRowY;
		float                       mBarScale;
	};

protected:

	USRect              mRect { 0.0f, 0.0f, 0.0f, 0.0f };
	KGELuaSharedPtr < KGEFont > mFont;
	float               mFontSize = 0.0f;
	u32                 mBackgroundColor;
	u32                 mRowColor;
	u32                 mTextColor;
	u8                  mOrientation = ORIENTATION_UPRIGHT;
	u32                 mUserMemory = 0;
	bool                mReportedNoGlyphSet = false;

	//----------------------------------------------------------------//
	void                DrawBarCell         ( float x, float width, float rowY, float shareOfParent, float shareOfFrame, const u32* history, u32 historySize, float barScale, const Layout& layout );
	void                DrawText            ( const char* text, float x, float y, float width = 0.0f, float height = 0.0f );
	void                DrawTextf           ( float x, float y, const char* format, ... ) __attribute__ (( format ( printf, 4, 5 )));
	void                FillRect            ( float x0, float y0, float x1, float y1, u32 color );
	u32                 HalfAlphaTextColor  () const;

	//----------------------------------------------------------------//
	// What each box shows in its own way.
	virtual void        DrawEntries         ( const Layout& layout ) = 0;
	// The right header cell (and the graph band) filled, then the header texts.
	virtual void        DrawHeaderFills     ( const Layout& layout ) = 0;
	virtual void        DrawHeaderTexts     ( const Layout& layout ) = 0;
	virtual void        EnableProfiling     ( bool enable ) = 0;
	virtual bool        HasGraphBand        () const = 0;
	virtual const std::vector < float >& GetColumnWeights () const = 0;
	virtual const std::vector < const char* >& GetColumnTitles () const = 0;
	// The first column that has a title.
	virtual u32         GetFirstTitledColumn () const = 0;

	//----------------------------------------------------------------//
	static int          _disableProfiling   ( lua_State* L );
	static int          _enableProfiling    ( lua_State* L );
	static int          _getBackgroundColor ( lua_State* L );
	static int          _getFont            ( lua_State* L );
	static int          _getFontSize        ( lua_State* L );
	static int          _getOrientation     ( lua_State* L );
	static int          _getRect            ( lua_State* L );
	static int          _getRowColor        ( lua_State* L );
	static int          _getTextColor       ( lua_State* L );
	static int          _setBackgroundColor ( lua_State* L );
	static int          _setFont            ( lua_State* L );
	static int          _setFontSize        ( lua_State* L );
	static int          _setOrientation     ( lua_State* L );
	static int          _setRect            ( lua_State* L );
	static int          _setRowColor        ( lua_State* L );
	static int          _setTextColor       ( lua_State* L );
	static int          _setUserMemory      ( lua_State* L );

public:

	//----------------------------------------------------------------//
	static Layout       ComputeLayout       ( const USRect& rect, float lineHeight, bool graphBand, const std::vector < float >& weights );
	static int          PushColor           ( KGELuaState& state, u32 color );

	// The box over the window; the device state it changes is put back.
	void                Draw                ( s32 subPrimID ) override;
	bool                DrawsDeckItem       () const override { return false; }
	KGEFont*            GetFont             () const { return this->mFont.Get (); }
	float               GetFontSize         () const { return this->mFontSize; }
	const USRect&       GetRect             () const { return this->mRect; }
	u32                 GetPropBounds       ( USBox& bounds ) override;
	void                SetFont             ( KGEFont* font ) { this->mFont.Set ( *this, font ); }
	void                SetRect             ( const USRect& rect ) { this->mRect = rect; }

	void                RegisterInterfaceTable ( KGELuaState& state ) override;

	                    KGEProfileReportBoxBase  ();
	                    ~KGEProfileReportBoxBase () override;
};

#endif
