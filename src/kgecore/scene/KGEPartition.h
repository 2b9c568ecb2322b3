#ifndef KGE_PARTITION_H
#define KGE_PARTITION_H

#include "kgecore/lua/KGELuaClass.h"
#include "kgecore/scene/KGEPartitionCell.h"
#include "kgecore/scene/KGEPartitionLevel.h"
#include "kgecore/scene/KGEPartitionResultBuffer.h"

#include <limits>
#include <memory>
#include <vector>

//================================================================//
// KGEPartition
//================================================================//
// The spatial index of a layer's props. Each prop is in one list: a cell of
// the level whose cell size is the smallest that its extent on the plane
// fits, the oversized list when no level fits it, the global list when its
// bounds are everywhere, or the empty list when it has none (also where a
// prop waits to be filed). A prop in a partition is retained by it.
class KGEPartition :
	public virtual KGELuaObject {
public:

	enum {
		PLANE_XY,
		PLANE_XZ,
		PLANE_YZ,
	};

	static constexpr u32 MAX_LEVELS = 1024;

private:

	struct LevelFit {
		float               mCellSize;
		KGEPartitionLevel*  mLevel;
	};

	std::vector < std::unique_ptr < KGEPartitionLevel >>   mLevels;
	std::vector < LevelFit >    mFits;
	// The first of them, or none with a size no extent fits, so that the
	// usual choice reads nothing else.
	LevelFit            mFirstFit { std::numeric_limits < float >::quiet_NaN (), nullptr };
	KGEPartitionCell    mEmptyProps;
	KGEPartitionCell    mGlobalProps;
	KGEPartitionCell    mOversizedProps;
	s32                 mNextPriority = 0;
	u32                 mPlane = PLANE_XY;

	//----------------------------------------------------------------//
	KGEPartitionLevel*  ChooseLevel             ( float size ) const;
	void                ClearAll                ();
	void                RebuildFits             ();
	void                Refile                  ();

	//----------------------------------------------------------------//
	static int          FinishList              ( lua_State* L, KGEPartitionResultBuffer& buffer, int modeIndex, u32 defaultMode );
	static int          PushList                ( KGELuaState& state, KGEPartitionResultBuffer& buffer );
	static bool         ReadRay                 ( KGELuaState& state, USMetaVec3D < float >& origin, USMetaVec3D < float >& direction );

	//----------------------------------------------------------------//
	static int          _clear                  ( lua_State* L );
	static int          _insertProp             ( lua_State* L );
	static int          _propForPoint           ( lua_State* L );
	static int          _propForRay             ( lua_State* L );
	static int          _propListForPoint       ( lua_State* L );
	static int          _propListForRay         ( lua_State* L );
	static int          _propListForRect        ( lua_State* L );
	static int          _removeProp             ( lua_State* L );
	static int          _reserveLevels          ( lua_State* L );
	static int          _setLevel               ( lua_State* L );
	static int          _setPlane               ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEPartition )

	//----------------------------------------------------------------//
	void            AffirmPriority              ( KGEProp& prop );
	void            Clear                       ();
	void            ExtractAll                  ();
	u32             GatherProps                 ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, u32 mask );
	u32             GatherPropsForPoint         ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& point, u32 mask );
	u32             GatherPropsForRay           ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USMetaVec3D < float >& origin, const USMetaVec3D < float >& direction, u32 mask );
	// A gather for a known sort keeps only the fields it reads.
	u32             GatherPropsInRect           ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, USBox box, u32 mask, u32 fields = KGEPartitionResultBuffer::FIELDS_ALL );
	u32             GatherPropsInFrustum        ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, const USMatrix4x4& viewProj, u32 mask, u32 fields = KGEPartitionResultBuffer::FIELDS_ALL );
	u32             GatherPropsInFrustumCull    ( KGEPartitionResultBuffer& buffer, const KGEProp* ignore, const USFrustum& frustum, u32 mask );
	u32             GetLevelCount               () const { return ( u32 )this->mLevels.size (); }
	u32             GetPlane                    () const { return this->mPlane; }
	void            InsertProp                  ( KGEProp& prop );
	// The two coordinates of a point the levels of a plane work on.
	static void     PlaneCoords                 ( u32 plane, const USMetaVec3D < float >& point, float& a, float& b );
	bool            IsEmpty                     ( const KGEProp& prop ) const;
	bool            IsGlobal                    ( const KGEProp& prop ) const;
	bool            IsOversized                 ( const KGEProp& prop ) const;
	void            RemoveProp                  ( KGEProp& prop );
	void            ReserveLevels               ( u32 count );
	void            SetLevel                    ( u32 index, float cellSize, u32 width, u32 height );
	void            SetPlane                    ( u32 plane );
	void            UpdateProp                  ( KGEProp& prop, u32 status );

	//----------------------------------------------------------------//
	// The writers of the values a prop gives its filing: its world bounds
	// (a box in order; the prop is filed again when it is in a partition),
	// its query mask and its priority.
	static void     FileProp                    ( KGEProp& prop, const USBox& bounds, u32 status );
	static void     SetPropMask                 ( KGEProp& prop, u32 mask );
	static void     SetPropPriority             ( KGEProp& prop, s32 priority );

	void            RegisterClassTable          ( KGELuaState& state ) override;
	void            RegisterInterfaceTable      ( KGELuaState& state ) override;

	                KGEPartition                ();
	                ~KGEPartition               () override;
};

#endif
