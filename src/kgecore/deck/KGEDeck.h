#ifndef KGE_DECK_H
#define KGE_DECK_H

#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/math/USBox.h"

class KGEDeckGfxState;
class KGEDeckRemapper;
class KGEGfxState;
class KGEMaterial;
class KGEShader;

//================================================================//
// KGEDeck
//================================================================//
// A library of drawable items addressed by a 1-based index word. The
// wrappers turn a word into a call of one of the item operations: the word is
// remapped, a zero or hidden word draws nothing, the flip bits mirror the
// item and the flags are masked off the index.
class KGEDeck :
	public virtual KGELuaObject {
public:

	// index word bits
	static constexpr u32 TILE_CODE_MASK     = 0x0fffffff;
	static constexpr u32 TILE_DIM           = 0x10000000;
	static constexpr u32 TILE_X_FLIP        = 0x20000000;
	static constexpr u32 TILE_Y_FLIP        = 0x40000000;
	static constexpr u32 TILE_HIDE          = 0x80000000;
	static constexpr u32 TILE_FLIP_MASK     = TILE_X_FLIP | TILE_Y_FLIP;

protected:

	KGELuaSharedPtr < KGEDeck >     mBoundsDeck;
	KGELuaSharedPtr < KGEMaterial > mMaterial;
	KGELuaSharedPtr < KGEShader >   mShader;
	KGELuaSharedPtr < KGEGfxState > mTexture;

	u32             mContentMask = 0xffffffff;
	u32             mDefaultShader = 0;
	bool            mDynamicBounds = false;

private:

	USBox           mMaxBounds;
	bool            mMaxBoundsDirty = true;

	//----------------------------------------------------------------//
	// The word after remapping; false when it draws nothing.
	static bool     Resolve                 ( u32& word, KGEDeckRemapper* remapper );
	static float    FlipScale               ( u32 word, u32 flip, float scale );

	//----------------------------------------------------------------//
	static int      _setBoundsDeck          ( lua_State* L );
	static int      _setMaterial            ( lua_State* L );
	static int      _setShader              ( lua_State* L );
	static int      _setTexture             ( lua_State* L );

public:

	//----------------------------------------------------------------//
	// in slot order
	virtual void    ComputeMaxBounds        ( USBox& bounds ) = 0;
	virtual void    DrawIndexWithUVQuad     ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 );
	virtual void    DrawIndexWithUVRect     ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color, const USRect* uvRect );
	virtual void    DrawIndexWithCornerColors ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 c0, u32 c1, u32 c2, u32 c3 );
	virtual void    DrawIndex               ( u32 index, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color );
	virtual void    ComputeBounds           ( USBox& bounds, u32 index ) = 0;
	virtual bool    Inside                  ( u32 word, KGEDeckRemapper* remapper, const USMetaVec2D < float >& point );
	// The material, or else the shader (the built-in one of the default
	// preset when none is set); the texture either way.
	virtual void    GetGfxState             ( KGEDeckGfxState& state );

	//----------------------------------------------------------------//
	void            Draw                    ( u32 word, KGEDeckRemapper* remapper );
	void            DrawOffset              ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color );
	void            DrawOffsetWithCornerColors ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 c0, u32 c1, u32 c2, u32 c3 );
	void            DrawOffsetWithUVQuad    ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 );
	void            DrawOffsetWithUVRect    ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color, const USRect* uvRect );
	void            DrawWithSecondaryUV     ( u32 word, KGEDeckRemapper* remapper, const USRect* uvRect );
	USBox           GetBounds               ( u32 word, KGEDeckRemapper* remapper );
	u32             GetContentMask          () const { return this->mContentMask; }
	bool            GetDynamicBounds        () const { return this->mDynamicBounds; }
	KGEMaterial*    GetMaterial             () const { return this->mMaterial.Get (); }
	const USBox&    GetMaxBounds            ();
	KGEShader*      GetShader               () const { return this->mShader.Get (); }
	KGEGfxState*    GetTexture              () const { return this->mTexture.Get (); }
	void            SetBoundsDirty          () { this->mMaxBoundsDirty = true; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDeck                 ();
	                ~KGEDeck                () override;
};

#endif
