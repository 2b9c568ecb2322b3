#ifndef KGE_DECK_H
#define KGE_DECK_H

#include "kgecore/gfx/KGEQuadBrush.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/core/KGELogMessages.h"
#include "uslscore/math/USBox.h"
#include "uslscore/util/USLeanArray.h"

class KGEBoundsDeck;
class KGEDeckGfxState;
class KGEDeckQuads;
class KGEDeckRemapper;
class KGEGfxState;
class KGEMaterial;
class KGEShader;
class USAffine3D;

//================================================================//
// KGEDeck
//================================================================//
// A library of drawable items addressed by a 1-based index word. The
// wrappers turn a word into a call of one of the item operations: the word is
// remapped, a zero or hidden word draws nothing, the flip bits mirror the
// item and the flags are masked off the index. A deck whose items are
// textured quads describes them (DescribeQuads) and draws nothing itself:
// the item forms here place, colour and write what it describes, and props
// drawing in runs write it over a state loaded once.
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

	// the most entries a script may reserve in one table of a deck
	static constexpr u32 MAX_ENTRIES        = 0x100000;

	// The item forms a deck's described quads draw (mQuadForms): none; the
	// plain item (DrawIndex, and props in runs); and also the corner-colour
	// and second-UV forms.
	static constexpr u32 QUAD_FORMS_NONE    = 0;
	static constexpr u32 QUAD_FORMS_PLAIN   = 1;
	static constexpr u32 QUAD_FORMS_ALL     = 2;

protected:

	KGELuaSharedPtr < KGEBoundsDeck > mBoundsDeck;
	KGELuaSharedPtr < KGEMaterial > mMaterial;
	KGELuaSharedPtr < KGEShader >   mShader;
	KGELuaSharedPtr < KGEGfxState > mTexture;

	u32             mContentMask = 0xffffffff;
	u32             mDefaultShader = 0;
	// set by a deck class that describes quads
	u32             mQuadForms = QUAD_FORMS_NONE;
	bool            mDynamicBounds = false;

	// A deck whose items all have one box (a single quad) keeps it once made:
	// every change of its vertices passes SetBoundsDirty, which drops it, and
	// until then GetBounds answers without asking the deck.
	void            ShareItemBounds         ( const USBox& bounds ) { this->mItemBounds = bounds; this->mItemBoundsShared = true; }

	//----------------------------------------------------------------//
	// Reserve of a deck table: the count at argument index (default 0, at
	// most MAX_ENTRIES) empties the table and fills count new entries with
	// the given value, so that no entry is left undefined. A refused count
	// is logged and changes nothing.
	template < typename TYPE >
	static bool ReserveArg ( KGELuaState& state, int index, USLeanArray < TYPE >& table, const TYPE& fill ) {
		u32 count = 0;
		if ( !KGELogMessages::ReadCount ( state, index, MAX_ENTRIES, count )) return false;
		table.Init ( count );
		for ( u32 i = 0; i < count; ++i ) {
			table [ i ] = fill;
		}
		return true;
	}

	// What GetGfxState answers changed.
	void            MarkGfxStateChanged     () { ++this->mGfxStateVersion; }
	// The rectangle as a box with z 0 on both sides, its pairs kept as they
	// stand; the zero box for none.
	static USBox    FlatBox                 ( const USRect& rect );
	static USBox    ZeroBox                 ();

	// The rectangle (0, 0)-(0, 0) grown by the rectangle rectOf gives of each
	// entry of the table, as a flat box: maximum bounds that always hold the
	// origin.
	template < typename TYPE, typename RECT_OF >
	static USBox FlatBoxFromOrigin ( const USLeanArray < TYPE >& table, RECT_OF rectOf ) {
		USRect total = { 0.0f, 0.0f, 0.0f, 0.0f };
		for ( u32 i = 0; i < table.Size (); ++i ) {
			total.Grow ( rectOf ( table [ i ]));
		}
		return FlatBox ( total );
	}

private:

	USBox           mMaxBounds;
	bool            mMaxBoundsDirty = true;
	bool            mItemBoundsShared = false;
	USBox           mItemBounds;
	u32             mGfxStateVersion = 0;

	//----------------------------------------------------------------//
	// The word after remapping; false when it draws nothing.
	static bool     Resolve                 ( u32& word, KGEDeckRemapper* remapper ) {
		if ( remapper ) {
			word = Remap ( word, *remapper );
		}
		return Shows ( word );
	}
	static u32      Remap                   ( u32 word, const KGEDeckRemapper& remapper );
	// False for a word that draws nothing: zero or hidden.
	static bool     Shows                   ( u32 word ) { return word && !( word & TILE_HIDE ); }
	static float    FlipScale               ( u32 word, u32 flip, float scale ) { return ( word & flip ) ? -scale : scale; }
	void            GetMappedBounds         ( u32 word, KGEDeckRemapper* remapper, USBox& bounds );
	// The item's quads in the look, in the given colour or else the device's
	// final colour, each page into the batch; the quad format (with two UV
	// sets for a look that has second UVs) is bound before the first.
	void            DrawQuads               ( u32 index, KGEGfxBatch::Quad& look, const u32* color ) const;
	// Every quad of the item, in the record's look, into the batch; with
	// bind, the quad format bound first. Nothing for an index that shows
	// nothing. The first quad is written where it is called (a prop in a run
	// writes its sprite here), the rest of a larger item by WriteRest.
	__attribute__ (( always_inline ))
	inline void     WriteQuads              ( u32 index, KGEDeckQuads& quads, KGEGfxBatch& batch, bool bind ) const;
	// The quads after the first of the page described into the record, and
	// the pages after it. Out of line: most items are one quad.
	__attribute__ (( noinline ))
	void            WriteRest               ( u32 index, KGEDeckQuads& quads, KGEGfxBatch& batch ) const;

	//----------------------------------------------------------------//
	static int      _setBoundsDeck          ( lua_State* L );
	static int      _setMaterial            ( lua_State* L );
	static int      _setShader              ( lua_State* L );
	static int      _setTexture             ( lua_State* L );

public:

	//----------------------------------------------------------------//
	// in slot order; the item forms draw the quads the deck describes, as
	// far as its quad forms reach, and nothing for other decks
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
	// The quads of the item at index, from the item's quad first on, as many
	// as the record holds (KGEDeckQuads): their corners and UVs in item
	// coordinates. False when the index shows nothing and nothing is to be
	// set up for it. Only a deck that describes quads (DescribesQuads)
	// answers anything; a deck of single quads is asked from quad 0 alone.
	virtual bool    DescribeQuads           ( u32 index, u32 first, KGEDeckQuads& quads ) const;
	// True when every item is the quads DescribeQuads gives, of the plain
	// quad vertex format: no script runs and no graphics state is set but the
	// vertex format, its frames and the world transform. Props with equal
	// draw keys drawing such decks share one loaded state.
	bool            DescribesQuads          () const { return this->mQuadForms != QUAD_FORMS_NONE; }
	// The item a word shows, as Draw writes it once the quad format is bound
	// (BindQuadDraw) and nothing else set since, without binding it again:
	// its quads unscaled but for the flips' signs, at no offset, in the
	// device's final colour.
	void            DrawRunItem             ( u32 word, KGEDeckRemapper* remapper, KGEGfxDevice& device ) const {
		this->DrawRunItem ( word, remapper, device.GetFinalColor32 (), device.GetBatch ());
	}
	// The same in the colour given (packed), into the batch given.
	void            DrawRunItem             ( u32 word, KGEDeckRemapper* remapper, u32 color, KGEGfxBatch& batch ) const;
	// Changes with every setter of what GetGfxState answers, so that a prop
	// can tell its draw key is out of date.
	u32             GetGfxStateVersion      () const { return this->mGfxStateVersion; }

	// The quad brush's vertex format bound, with the world, view, projection
	// and UV transforms applied on the CPU as vertices are written; false
	// without a device.
	static bool     BindQuadDraw            ( bool twoUV );

	//----------------------------------------------------------------//
	// Argument readers of the deck bindings. The 1-based index at argument
	// index (default 1) as a 0-based slot of a table of that size; outside the
	// table it is logged and refused:
	static bool     CheckSlotArg            ( KGELuaState& state, int index, u32 size, u32& slot );
	// Eight numbers from the argument at first on, missing ones 0:
	static void     ReadCorners             ( KGELuaState& state, int first, USMetaVec2D < float > corners [ 4 ]);
	// The local-to-world matrix of a transform at argument 2, updated now;
	// null for anything else:
	static const USAffine3D* UpdatedTransformArg ( KGELuaState& state );

	//----------------------------------------------------------------//
	void            Draw                    ( u32 word, KGEDeckRemapper* remapper );
	void            DrawOffset              ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color );
	void            DrawOffsetWithCornerColors ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 c0, u32 c1, u32 c2, u32 c3 );
	void            DrawOffsetWithUVQuad    ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, u32 color, const USMetaVec2D < float >* uv0, const USMetaVec2D < float >* uv1, const USMetaVec2D < float >* uv2, const USMetaVec2D < float >* uv3 );
	void            DrawOffsetWithUVRect    ( u32 word, KGEDeckRemapper* remapper, float xOff, float yOff, float zOff, float xScale, float yScale, float zScale, const u32* color, const USRect* uvRect );
	void            DrawWithSecondaryUV     ( u32 word, KGEDeckRemapper* remapper, const USRect* uvRect );
	// Zero and hidden words are not filtered: their bounds are whatever the
	// item's are. A word neither remapped nor flipped, of a deck without a
	// bounds deck (most props), asks the item alone, or takes the box all
	// items share.
	// Written straight into bounds: a prop's update asks this of every moving prop.
	void GetBounds ( u32 word, KGEDeckRemapper* remapper, USBox& bounds ) {
		if ( remapper || this->mBoundsDeck.Get () || ( word & TILE_FLIP_MASK )) {
			this->GetMappedBounds ( word, remapper, bounds );
			return;
		}
		if ( this->mItemBoundsShared ) {
			bounds = this->mItemBounds;
			return;
		}
		this->ComputeBounds ( bounds, word & TILE_CODE_MASK );
	}
	USBox GetBounds ( u32 word, KGEDeckRemapper* remapper ) {
		USBox box;
		this->GetBounds ( word, remapper, box );
		return box;
	}
	u32             GetContentMask          () const { return this->mContentMask; }
	bool            GetDynamicBounds        () const { return this->mDynamicBounds; }
	KGEMaterial*    GetMaterial             () const { return this->mMaterial.Get (); }
	const USBox&    GetMaxBounds            ();
	KGEShader*      GetShader               () const { return this->mShader.Get (); }
	KGEGfxState*    GetTexture              () const { return this->mTexture.Get (); }
	void            SetBoundsDirty          () { this->mMaxBoundsDirty = true; this->mItemBoundsShared = false; }

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEDeck                 ();
	                ~KGEDeck                () override;
};

#endif
