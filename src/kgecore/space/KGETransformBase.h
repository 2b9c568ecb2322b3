#ifndef KGE_TRANSFORM_BASE_H
#define KGE_TRANSFORM_BASE_H

#include "kgecore/node/KGENode.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USFloat4.h"

#include <memory>

//================================================================//
// KGETransformBase
//================================================================//
// The two matrices every placed object has, local-to-world and its inverse,
// published with a few values read from them as read-only attributes. The
// derived class builds the first in its dependency update; the inverse
// follows when first asked for. It has no Lua class of its own; its
// constants and methods come with every derived class.
class KGETransformBase :
	public virtual KGENode {
private:

	USAffine3D          mLocalToWorldMtx;
	mutable bool        mInverseStale = false;
	// Made when first asked for after a change, and kept apart from what
	// an update reads and writes: most placed objects (sprites) never ask.
	mutable std::unique_ptr < USAffine3D > mWorldToLocalMtx;

	//----------------------------------------------------------------//
	static int      _getWorldDir            ( lua_State* L );
	static int      _getWorldLoc            ( lua_State* L );
	static int      _getWorldRot            ( lua_State* L );
	static int      _getWorldScl            ( lua_State* L );

public:

	enum {
		ATTR_WORLD_X_LOC,
		ATTR_WORLD_Y_LOC,
		ATTR_WORLD_Z_LOC,
		ATTR_WORLD_Z_ROT,
		ATTR_WORLD_X_SCL,
		ATTR_WORLD_Y_SCL,
		ATTR_WORLD_Z_SCL,
		TRANSFORM_TRAIT,
		OFFSET_TRANSFORM_TRAIT,
		TOTAL_ATTRIBUTES,
	};

	//----------------------------------------------------------------//
	bool                ApplyAttr               ( u32 attrID, KGEAttrValue& value, u32 op ) override;
	const USAffine3D&   GetLocalToWorldMtx      () const { return this->mLocalToWorldMtx; }
	const USAffine3D&   GetWorldToLocalMtx      () const;
	// Degrees from atan2 ( m0, m1 ): 90 for an unrotated transform, 90 - θ
	// for one turned by θ about z.
	float               GetWorldRot             () const;
	const char*         TypeName                () const override { return "KGETransformBase"; }

	void                RegisterClassTable      ( KGELuaState& state ) override;
	void                RegisterInterfaceTable  ( KGELuaState& state ) override;
	// The new local-to-world matrix; its inverse follows when asked for.
	void SetLocalToWorldMtx ( const USAffine3D& mtx ) {
		this->mLocalToWorldMtx = mtx;
		this->mInverseStale = true;
	}
	// The same from its 3x3 part and translation.
	// Written as three runs of four, as the bounds' mapping reads it back
	// straight after (a read across two pending writes waits for both).
	void SetLocalToWorldMtx ( const float axes [ 9 ], float x, float y, float z ) {
		float* m = this->mLocalToWorldMtx.m;
		USFloat4::Load ( axes ).Store ( m );
		USFloat4::Load ( axes + 4 ).Store ( m + 4 );
		USFloat4::Of ( axes [ 8 ], x, y, z ).Store ( m + 8 );
		this->mInverseStale = true;
	}

	                    KGETransformBase        ();
};

#endif
