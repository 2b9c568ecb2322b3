#ifndef QN_SKELETON_H
#define QN_SKELETON_H

#include "kgecore/core/KGEWeakPtr.h"
#include "uslscore/math/USAffine3D.h"
#include "uslscore/math/USBox.h"
#include "uslscore/util/USLeanArray.h"

class KGELayer;
class KGETransform;
class QNRigData;

//================================================================//
// QNSkeleton
//================================================================//
// The joints of one animated character and the matrices made of them.
// Each joint has location, rotation (radians) and scale channels; its local
// matrix is built from them and its model matrix is the local one on top of
// its parent's, parents before children, with the shear a non-uniform
// parent scale brings taken out. The world matrix adds the root transform.
// Transforms may be linked to joints (they build on the joint's world
// matrix), and a tracker transform carries the root motion. The matrices
// are rebuilt when something changed since they last were.
class QNSkeleton {
public:

	// The joint channels, numbered as the transform's attributes.
	enum {
		CHANNEL_X_LOC       = 3,
		CHANNEL_X_ROT       = 6,
		CHANNEL_X_SCL       = 9,
		CHANNEL_END         = 12,
		CHANNELS_PER_JOINT  = CHANNEL_END - CHANNEL_X_LOC,
	};

	//================================================================//
	// Joint
	//================================================================//
	struct Joint {
		s32                     mParentIndex = -1;      // below the joint's own; -1 for the root
		USMetaVec3D < float >   mLoc { 0.0f, 0.0f, 0.0f };
		USMetaVec3D < float >   mRot { 0.0f, 0.0f, 0.0f };
		USMetaVec3D < float >   mScl { 1.0f, 1.0f, 1.0f };
		USMetaVec3D < float >   mSclMultiplier { 1.0f, 1.0f, 1.0f };
		USAffine3D              mLocalMtx;
		USAffine3D              mModelMtx;              // relative to the rig root, without shear
		USAffine3D              mWorldMtx;              // the model matrix, then the root transform
		KGEWeakPtr < KGETransform > mLinkedTransform;
	};

	// A location whose axes are each set or left alone.
	struct TrackerLocation {
		float   mValue [ 3 ] = { 0.0f, 0.0f, 0.0f };
		bool    mSet [ 3 ] = { false, false, false };
	};

private:

	USLeanArray < Joint >           mJoints;
	bool                            mJointsValid = false;
	KGEWeakPtr < KGETransform >     mRootTransform;
	USAffine3D                      mRootLocalToWorld;
	USAffine3D                      mRootWorldToLocal;
	bool                            mRootCached = false;
	bool                            mRootScalingEnabled = true;
	s32                             mNumLinkedTransforms = 0;
	KGEWeakPtr < KGETransform >     mTracker;
	USMetaVec3D < float >           mTrackerRestLoc { 0.0f, 0.0f, 0.0f };

	//----------------------------------------------------------------//
	bool            IsIncluded              ( u32 joint, bool includeRoot ) const { return includeRoot || ( joint != 0 ); }
	void            MakeModelMtx            ( u32 index );
	void            UnlinkAllTransforms     ();

public:

	//----------------------------------------------------------------//
	static bool     IsChannel               ( u32 channel ) { return ( channel >= CHANNEL_X_LOC ) && ( channel < CHANNEL_END ); }

	// Once a frame: the root transform's matrices, while it lives.
	void            CacheRootTransform      ();
	void            DebugDrawJointHierarchy ( KGELayer* layer, bool drawAxes );
	// False, with ( 0, 0, 0 ) bounds, when no joint is included.
	bool            GetCenterOfMass         ( bool includeRoot, USMetaVec3D < float >& center );
	// The channel's value; 0 for a joint or channel the skeleton lacks.
	float           GetJointChannel         ( u32 joint, u32 channel ) const;
	const Joint*    GetJoint                ( u32 index ) const { return index < this->mJoints.Size () ? &this->mJoints [ index ] : nullptr; }
	bool            GetJointWorldTransform  ( u32 joint, USAffine3D& out );
	KGETransform*   GetLinkedJointTransform ( u32 joint );
	u32             GetNumJoints            () const { return this->mJoints.Size (); }
	bool            GetRootTransform        ( USAffine3D* localToWorld, USAffine3D* worldToLocal );
	bool            GetWorldBounds          ( bool includeRoot, USBox& bounds );
	bool            HasLinkedTransforms     () const { return this->mNumLinkedTransforms != 0; }
	void            InitJointHierarchy      ( QNRigData& rig );
	// The count of joints, each at rest at the origin without a parent, for
	// SetJoint to place; linked transforms are let go.
	void            InitJoints              ( u32 total );
	// The frame starts: matrices and the root transform are taken anew.
	void            Invalidate              ();
	// Places the tracker at its rest location with the set axes replaced.
	void            MoveTracker             ( const TrackerLocation& location );
	void            ScheduleLinkedJointUpdates ();
	void            SetJoint                ( u32 index, const USMetaVec3D < float >& loc, const USMetaVec3D < float >& rot, const USMetaVec3D < float >& scl, s32 parent );
	void            SetJointChannel         ( u32 joint, u32 attrID, float value );
	void            SetJointSclMultiplier   ( u32 joint, const USMetaVec3D < float >& multiplier );
	void            SetLinkedJointTransform ( u32 joint, KGETransform* transform );
	void            SetRootScalingEnabled   ( bool enabled ) { this->mRootScalingEnabled = enabled; }
	void            SetRootTransform        ( KGETransform* transform );
	void            SetTracker              ( KGETransform* transform );
	void            UpdateJointHierarchy    ( bool scheduleLinked );

	                QNSkeleton              ();
	                QNSkeleton              ( const QNSkeleton& ) = delete;
	QNSkeleton&     operator =              ( const QNSkeleton& ) = delete;
	                ~QNSkeleton             ();
};

#endif
