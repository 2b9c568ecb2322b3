#ifndef KGE_LAYER_H
#define KGE_LAYER_H

#include "kgecore/scene/KGEProp.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/math/USMetaVec3D.h"
#include "uslscore/math/USMetaVec4D.h"
#include "uslscore/util/USHashedString.h"

class KGECamera;
class KGEFrameBuffer;
class KGEPartition;
class KGEPartitionResultBuffer;
class KGEViewport;

//================================================================//
// KGELayer
//================================================================//
// One render pass over the props of a partition. Drawing needs a viewport;
// the layer sets the device's target, viewport, view, projection and
// billboard matrix, gathers the props its view can reach, sorts them and
// asks each to draw. A layer is a prop itself: it has a transform (which
// moves its viewport in the window) and a colour (which tints what it
// draws), and it can stand in another layer's partition; the inner pass
// then draws with its own view and the outer one carries on with its own.
class KGELayer :
	public KGEProp {
public:

	enum {
		SORT_NONE                   = 0,
		SORT_ISO                    = 1,
		SORT_PRIORITY_ASCENDING     = 2,
		SORT_X_ASCENDING            = 3,
		SORT_Y_ASCENDING            = 4,
		SORT_Z_ASCENDING            = 5,
		SORT_VECTOR_ASCENDING       = 6,
	};

	static constexpr u32 SORT_DESCENDING            = 0x80000000;

	static constexpr u16 FLAGS_PARTITION_CULL_2D    = 0x1;
	static constexpr u16 FLAGS_ENABLE_GLOBAL_TINT   = 0x2;

	// The mask the layer gathers with, and its own mask as a prop, so that
	// a layer inside another layer's partition is gathered by it.
	static constexpr u32 QUERY_MASK                 = 3;

private:

	KGELuaSharedPtr < KGECamera >       mCamera;
	KGELuaSharedPtr < KGEViewport >     mViewport;
	KGELuaSharedPtr < KGEPartition >    mPartition;
	KGELuaSharedPtr < KGEFrameBuffer >  mFrameBuffer;

	USMetaVec3D < float >   mParallax { 1.0f, 1.0f, 1.0f };
	bool                    mShowDebugLines = false;
	u32                     mSortMode = SORT_PRIORITY_ASCENDING;
	USMetaVec4D < float >   mSortScale { 0.0f, 0.0f, 0.0f, 1.0f };
	u16                     mLayerFlags = FLAGS_PARTITION_CULL_2D;
	u16                     mDebugMode;
	USHashedString          mDebugName;

	// Set while the layer draws: a layer met again inside its own pass
	// (partitions holding each other) is not drawn a second time.
	bool                    mDrawing = false;

	//----------------------------------------------------------------//
	bool            CanProject              () const;
	void            DrawDebugLines          ( const KGEPartitionResultBuffer& buffer, u32 count );
	void            DrawProps               ();
	u32             GatherProps             ( KGEPartitionResultBuffer& buffer );
	bool            IsOwnProp               ( const KGEProp* prop ) const;
	bool            LoadView                ( bool resume );
	template < typename TYPE >
	static int      SetReference            ( lua_State* L, KGELuaSharedPtr < TYPE > KGELayer::*slot, const char* letters );

	//----------------------------------------------------------------//
	static int      _clear                  ( lua_State* L );
	static int      _enableGlobalTintColor  ( lua_State* L );
	static int      _getDebugMode           ( lua_State* L );
	static int      _getFitting             ( lua_State* L );
	static int      _getPartition           ( lua_State* L );
	static int      _getSortMode            ( lua_State* L );
	static int      _getSortScale           ( lua_State* L );
	static int      _insertProp             ( lua_State* L );
	static int      _removeProp             ( lua_State* L );
	static int      _setBox2DWorld          ( lua_State* L );
	static int      _setCamera              ( lua_State* L );
	static int      _setCpSpace             ( lua_State* L );
	static int      _setDebugMode           ( lua_State* L );
	static int      _setDebugName           ( lua_State* L );
	static int      _setFrameBuffer         ( lua_State* L );
	static int      _setParallax            ( lua_State* L );
	static int      _setPartition           ( lua_State* L );
	static int      _setPartitionCull2D     ( lua_State* L );
	static int      _setSortMode            ( lua_State* L );
	static int      _setSortScale           ( lua_State* L );
	static int      _setViewport            ( lua_State* L );
	static int      _showDebugLines         ( lua_State* L );
	static int      _wndToWorld             ( lua_State* L );
	static int      _worldToWnd             ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGELayer )

	//----------------------------------------------------------------//
	virtual void    DrawVisibleProps        ( KGEPartitionResultBuffer& buffer, u32 count );

	void            AffirmPartition         ();
	USMatrix4x4     GetBillboardMtx         () const;
	KGECamera*      GetCamera               () const { return this->mCamera.Get (); }
	u32             GetDebugMode            () const { return this->mDebugMode; }
	float           GetFitting              ( const USRect& worldRect, float hPad, float vPad ) const;
	KGEFrameBuffer* GetFrameBuffer          () const { return this->mFrameBuffer.Get (); }
	KGEPartition*   GetLayerPartition       () const { return this->mPartition.Get (); }
	USMatrix4x4     GetProjMtx              () const;
	u32             GetSortMode             () const { return this->mSortMode; }
	const USMetaVec4D < float >& GetSortScale () const { return this->mSortScale; }
	USMatrix4x4     GetViewMtx              () const;
	KGEViewport*    GetViewport             () const { return this->mViewport.Get (); }
	USMatrix4x4     GetViewProjMtx          () const;
	USMatrix4x4     GetWndToWorldMtx        () const;
	USMatrix4x4     GetWorldToWndMtx        () const;
	bool            HasFrameBuffer          () const { return this->mFrameBuffer.Get () != nullptr; }
	void            InsertProp              ( KGEProp& prop );
	void            RemoveProp              ( KGEProp& prop );
	void            SetCamera               ( KGECamera* camera );
	void            SetFrameBuffer          ( KGEFrameBuffer* frameBuffer );
	void            SetPartition            ( KGEPartition* partition );
	void            SetSortMode             ( u32 mode ) { this->mSortMode = mode; }
	void            SetSortScale            ( float x, float y, float z, float priority ) { this->mSortScale.Init ( x, y, z, priority ); }
	void            SetViewport             ( KGEViewport* viewport );
	void            ShowDebugLines          ( bool show ) { this->mShowDebugLines = show; }

	void            Draw                    ( s32 subPrimID ) override;
	bool            DrawsDeckItem           () const override { return false; }
	u32             GetPropBounds           ( USBox& bounds ) override;
	void            Render                  () override;

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGELayer                ();
	                ~KGELayer               () override;
};

#endif
