#ifndef KGE_PROP_H
#define KGE_PROP_H

#include "kgecore/core/KGEWeakPtr.h"
#include "kgecore/gfx/KGEBlendFactors.h"
#include "kgecore/scene/KGEColor.h"
#include "kgecore/scene/KGEDrawKey.h"
#include "kgecore/space/KGEGridSpace.h"
#include "kgecore/scene/KGEPartitionFiling.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"
#include "kgecore/scene/KGEPropHotFields.h"
#include "kgecore/scene/KGERenderable.h"
#include "kgecore/space/KGETransform.h"
#include "uslscore/math/USBox.h"

#include <type_traits>

class KGEDeck;
class KGEDeckGfxState;
class KGEGfxDevice;
class KGEDeckRemapper;
class KGEGfxState;
class KGEGrid;
class KGEMaterial;
class KGEPartition;
class KGEPartitionCell;
class KGEPartitionLevel;
class KGEPartitionResultBuffer;
class KGEQuadBrush;
class KGEScissorRect;
class KGEShader;
class KGESurfaceSampler2D;

//================================================================//
// KGEProp
//================================================================//
// The scene object: a transform and colour node showing one item of a deck,
// or a grid of items. Its node update computes its model bounds, carries
// them into world space and files the prop in its partition. As a
// renderable it draws itself with its own graphics state over the deck's;
// in a layer, consecutive props with equal draw keys share one loaded state.
class alignas ( 64 ) KGEProp :
	public KGETransform,
	public KGEColor,
	public KGEPropHotFields,
	public KGERenderable {
public:

	enum {
		ATTR_INDEX,
		ATTR_PARTITION,
		ATTR_SHADER,
		ATTR_BLEND_MODE,
		ATTR_VISIBLE,
		INHERIT_FRAME,
		FRAME_TRAIT,
		TOTAL_ATTRIBUTES,
	};

	enum {
		BOUNDS_EMPTY,
		BOUNDS_GLOBAL,
		BOUNDS_OK,
	};

	static constexpr s32 UNASSIGNED_PRIORITY    = KGEPartitionFiling::UNASSIGNED_PRIORITY;

	// The walks of a frame read eight of the prop's twelve cache lines (the
	// constructor pins them): the matrix and the transform's inputs (the
	// first three); the colour with the deck item and flags (the fifth) and
	// the draw key (the sixth), from the bases; the partition's filing (the
	// eighth), which a gather reads; the grid beside the node's list links
	// and the retain count (the tenth and eleventh). A layer's draw reads
	// three of them: the matrix, the colour's line and the key's. The rarely
	// set members fill the lines between.

protected:

	KGELuaSharedPtr < KGEMaterial >         mMaterial;
	KGELuaSharedPtr < KGEShader >           mShader;
	KGELuaSharedPtr < KGEGfxState >         mTexture;
	KGELuaSharedPtr < KGETransformBase >    mUVTransform;
	KGELuaSharedPtr < KGEScissorRect >      mScissorRect;
	s32                     mCullMode = 0;
	s32                     mDepthTest = 0;
	KGEBlendFactors         mBlendMode;

private:

	KGEPartitionFiling      mFiling;
	// the layer the prop is in, as its prop part; set by the layer. Weak:
	// a script may keep the prop and drop the layer. Main thread only (weak
	// counts are not atomic): a job is handed what it needs of the layer.
	KGEWeakPtr < KGEProp >  mLayer;

protected:

	KGELuaSharedPtr < KGEGrid >             mColorGrid;
	float                                   mGridScale [ 2 ] = { 1.0f, 1.0f };
	USRect                  mSecondaryUVRect { 0.0f, 1.0f, 0.0f, 1.0f };
	USBox                   mBoundsOverride;
	bool                    mDepthMask = true;
	bool                    mUseSecondaryUV = false;
	KGELuaSharedPtr < KGEGrid >             mGrid;

	//----------------------------------------------------------------//
	// What a class whose Draw is its own does first: the UV transform (the
	// prop's, else identity), then the prop's graphics state (LoadGfxState).
	void            BeginOwnDraw            ( KGEGfxDevice& device );

private:

	//----------------------------------------------------------------//
	static int      PushBox                 ( KGELuaState& state, const USBox& box );
	const KGEScissorRect* ClippingRect      () const;
	void            FileByBounds            ( const USBox& bounds, u32 status );
	// Out of line, so that a plain prop's entry is written where it is gathered.
	void            AddGridCellsToSortBuffer ( KGEGrid& grid, KGEPartitionResultBuffer& buffer, u32 key );
	void            DrawLoaded              ( KGEGfxDevice& device, s32 subPrimID );
	// The prop's world and deck item over the state of its run.
	void            DrawRunItem             ( KGEGfxDevice& device, bool pushTransforms ) const;
	// The prop's UV transform, or identity without one.
	void            LoadUVTransform         ( KGEGfxDevice& device ) const;
	// The key, built again when an input changed since it was built.
	const KGEDrawKey& GetDrawKey            ();
	void            MarkDrawKeyDirty        () { this->mDrawKey.mDirty = true; }
	void            RebuildDrawKey          ();
	// The deck's material, shader and texture with the prop's over them.
	void            ResolveGfxState         ( KGEDeckGfxState& state ) const;
	// Out of line: most props draw without it.
	__attribute__ (( noinline ))
	void            LoadBillboardTransform  ( KGEGfxDevice& device, bool pushToShader ) const;
	void            LoadWorldTransform      ( KGEGfxDevice& device, bool pushToShader = true ) const;
	void            SetFlag                 ( u32 flag, bool set );
	// A shared pointer that is also a dependency: the prop updates after it.
	template < typename TYPE >
	void            SetDependencyLink       ( KGELuaSharedPtr < TYPE >& slot, TYPE* object );

	//----------------------------------------------------------------//
	static int      _getBounds              ( lua_State* L );
	static int      _getDims                ( lua_State* L );
	static int      _getGrid                ( lua_State* L );
	static int      _getIndex               ( lua_State* L );
	static int      _getMaterial            ( lua_State* L );
	static int      _getPriority            ( lua_State* L );
	static int      _getWorldBounds         ( lua_State* L );
	static int      _inside                 ( lua_State* L );
	static int      _setBillboard           ( lua_State* L );
	static int      _setBlendMode           ( lua_State* L );
	static int      _setBounds              ( lua_State* L );
	static int      _setColorGrid           ( lua_State* L );
	static int      _setCullMode            ( lua_State* L );
	static int      _setDeck                ( lua_State* L );
	static int      _setDepthMask           ( lua_State* L );
	static int      _setDepthTest           ( lua_State* L );
	static int      _setExpandForSort       ( lua_State* L );
	static int      _setGrid                ( lua_State* L );
	static int      _setGridScale           ( lua_State* L );
	static int      _setIndex               ( lua_State* L );
	static int      _setMaterial            ( lua_State* L );
	static int      _setParent              ( lua_State* L );
	static int      _setPriority            ( lua_State* L );
	static int      _setRemapper            ( lua_State* L );
	static int      _setScissorRect         ( lua_State* L );
	static int      _setSecondaryUV         ( lua_State* L );
	static int      _setShader              ( lua_State* L );
	static int      _setTexture             ( lua_State* L );
	static int      _setUVTransform         ( lua_State* L );
	static int      _setVisible             ( lua_State* L );

public:

	// False for a class whose Draw is its own rather than its deck item's:
	// such a class overrides this, and its props never join runs. The class
	// that overrides Draw overrides this beside it (KGEPropDrawRuleHolds).
	virtual bool    DrawsDeckItem           () const { return true; }

	KGE_LUA_FACTORY_CLASS ( KGEProp )

	//----------------------------------------------------------------//
	// in slot order, after the renderable's Render
	virtual u32     GetPropBounds           ( USBox& bounds );
	// -1 draws the whole prop, another id the grid cell of that address.
	virtual void    Draw                    ( s32 subPrimID );
	virtual void    DrawDebug               ( s32 subPrimID );
	virtual void    GatherSurfaces          ( KGESurfaceSampler2D& sampler );
	virtual bool    Inside                  ( USMetaVec3D < float > point, float pad );

	//----------------------------------------------------------------//
	// One result entry for the whole prop at its world location, or, when it
	// expands for sorting, one for every visible non-empty grid cell.
	void            AddToSortBuffer         ( KGEPartitionResultBuffer& buffer, u32 key ) { this->AddToSortBufferAs ( buffer.GetFields (), buffer, key ); }
	// The same, with the buffer's fields (GetFields) as the caller has them;
	// always written where the prop is gathered.
	template < typename FIELDS >
	[[ gnu::always_inline ]] inline void AddToSortBufferAs ( FIELDS fields, KGEPartitionResultBuffer& buffer, u32 key );
	void            DrawGrid                ( s32 subPrimID );
	// A layer's walk of its props in order, in runs of equal keys. The first
	// prop of a run draws as Draw does; when it joins runs, its state stays
	// loaded, the key is copied into run and the answer is true. Each prop
	// after it draws in the run while DrawInRun answers true: a hidden prop
	// that joins runs draws nothing and keeps the run, one with an equal key
	// writes its colour, world and deck item. pushTransforms false: the
	// run's shader took no transforms from the first prop's push.
	bool            DrawStartingRun         ( s32 subPrimID, KGEDrawKey& run );
	bool            DrawInRun               ( const KGEDrawKey& run, KGEGfxDevice& device, bool pushTransforms );
	void            DrawItem                ();
	// Asks the cache for the lines of the prop that drawing it in a run
	// reads, a few props ahead of drawing it: the first (the class and the
	// world matrix), the colour's with the flags and deck, and the key's.
	void            PrefetchForDraw         () const {
		__builtin_prefetch ( this );
		__builtin_prefetch ( &this->mDeck );
		__builtin_prefetch ( &this->mDrawKey );
	}
	const KGEBlendFactors& GetBlendMode     () const { return this->mBlendMode; }
	// The prop's partition cell and that cell grown by half a cell size;
	// false outside the level cells.
	bool            GetCellRects            ( USRect& cellRect, USRect& paddedRect ) const;
	// The grid cells the current view can reach; false when the view sees
	// nothing of the prop's plane (the range is left as it was) or the range
	// holds more cells than a grid may (logged).
	bool            GetVisibleCellRange     ( CellCoord& c0, CellCoord& c1 );
	// True when loading the same inputs again, with no device setter run in
	// between, would change nothing: no material with a shader, and the
	// shader and texture are the device's now.
	bool            LoadGfxState            ();
	void            LoadScissorRect         ();
	const USBox&    GetBounds               () const { return this->mFiling.GetBounds (); }
	KGEDeck*        GetDeck                 () const { return this->mDeck.Get (); }
	// Null once the layer has died. Main thread only.
	KGEProp*        GetLayer                () const { return this->mLayer.Peek (); }
	u32             GetIndex                () const { return this->mIndex; }
	// The level whose cell holds the prop; null outside the level cells.
	KGEPartitionLevel* GetLevel             () const { return this->mFiling.GetLevel (); }
	// The partition's record of the prop, written by the partition alone.
	KGEPartitionFiling& GetFiling           () { return this->mFiling; }
	const KGEPartitionFiling& GetFiling     () const { return this->mFiling; }
	u32             GetMask                 () const { return this->mFiling.GetMask (); }
	void            SetMask                 ( u32 mask );
	KGEPartition*   GetPartition            () const { return this->mFiling.GetPartition (); }
	s32             GetPriority             () const { return this->mFiling.GetPriority (); }
	// The whole flags word, for classes that give its free bits a meaning.
	u32             GetFlags                () const { return this->mFlags; }
	bool            IsVisible               () const { return ( this->mFlags & FLAGS_VISIBLE ) != 0; }
	// Asks the cache for what a partition query reads of the prop (the line
	// of its filing, and its grid; its location when the query keeps it),
	// so that a walk can fetch props ahead of their turn.
	void            PrefetchForQuery        ( bool location ) const {
		__builtin_prefetch ( &this->mFiling );
		__builtin_prefetch ( &this->mGrid );
		if ( location ) {
			__builtin_prefetch ( &this->GetLocalToWorldMtx ().m [ 9 ]);
		}
	}
	void            RefreshWorldBounds      ();
	void            SetIndex                ( u32 index ) { this->mIndex = index; }
	// The layer passes itself on insertion and null on removal.
	void            SetLayer                ( KGEProp* layer ) { this->mLayer.Set ( layer ); this->MarkDrawKeyDirty (); }
	void            SetPartition            ( KGEPartition* partition );
	void            SetPriority             ( s32 priority );
	void            SetFlags                ( u32 flags ) { this->mFlags = flags; }
	void            SetVisible              ( bool visible ) { this->SetFlag ( FLAGS_VISIBLE, visible ); }
	// Files the prop by world bounds in order on each axis (as a box mapped
	// by USBox::Transform is).
	void            UpdateBounds            ( const USBox& bounds, u32 status );
	void            UpdateBounds            ( u32 status );

	bool            ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	KGEFloatAttr    FindFloatAttr           ( u32 attrID ) override;
	void            OnDepNodeUpdate         () override;
	void            Render                  () override;

	void            ReadSerialized          ( KGELuaState& state, KGEDeserializer& deserializer ) override;
	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;
	void            WriteSerialized         ( KGELuaState& state, KGESerializer& serializer ) override;

	                KGEProp                 ();
	                ~KGEProp                () override;
};

//----------------------------------------------------------------//
// Cell entries carry the prop's whole world bounds. The matrix is read for
// the location only when the buffer keeps it.
template < typename FIELDS >
void KGEProp::AddToSortBufferAs ( FIELDS fields, KGEPartitionResultBuffer& buffer, u32 key ) {

	KGEGrid* grid = this->mGrid.Get ();
	if ( grid && ( this->mFlags & FLAGS_EXPAND_FOR_SORT ) && this->mDeck.Get ()) {
		this->AddGridCellsToSortBuffer ( *grid, buffer, key );
		return;
	}
	float x = 0.0f, y = 0.0f, z = 0.0f;
	if ( fields & KGEPartitionResultBuffer::FIELD_LOCATION ) {
		const USAffine3D& mtx = this->GetLocalToWorldMtx ();
		x = mtx.m [ 9 ];
		y = mtx.m [ 10 ];
		z = mtx.m [ 11 ];
	}
	buffer.AddResultAs ( fields, this, key, -1, this->mFiling.GetPriority (), x, y, z, this->mFiling.GetBounds ());
}

//================================================================//
// The draw rule of prop classes
//================================================================//
// A class that overrides Draw draws something of its own, so it also says
// whether that is its deck item: the class that declares the Draw a TYPE
// uses is DrawsDeckItem's own declarer or one of its bases.
template < typename OWNER >
OWNER*          KGEDrawDeclarer         ( void ( OWNER::* )( s32 ));
template < typename OWNER >
OWNER*          KGEDrawsDeckItemDeclarer ( bool ( OWNER::* )() const );

template < typename TYPE >
constexpr bool KGEPropDrawRuleHolds () {
	using DrawClass = std::remove_pointer_t < decltype ( KGEDrawDeclarer ( &TYPE::Draw ))>;
	using AnswerClass = std::remove_pointer_t < decltype ( KGEDrawsDeckItemDeclarer ( &TYPE::DrawsDeckItem ))>;
	return std::is_base_of_v < DrawClass, AnswerClass >;
}

// Checked for every scriptable prop class (KGE_LUA_CLASS).
template < typename TYPE >
std::enable_if_t < std::is_base_of_v < KGEProp, TYPE >> KGECheckClassRules ( TYPE* ) {
	static_assert ( KGEPropDrawRuleHolds < TYPE >(), "a prop class that overrides Draw overrides DrawsDeckItem () beside it" );
}

#endif
