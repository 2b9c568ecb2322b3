/*
 * Poses a hierarchy of joints and works out a local, model and world matrix for each, on top of an
 * optional root transform. Changing a joint only marks the pose stale; UpdateJointHierarchy
 * rebuilds all matrices in one pass, and the methods that read world matrices call it first. The
 * root's matrix is cached until Invalidate or SetRootTransform drops it. A transform linked to a
 * joint is given the address of that joint's world matrix, so links are cut before the joints are
 * remade or destroyed. Root motion moves a separate tracker transform and leaves the joints alone.
 */
#include "natives/Src/QNSkeleton.h"
#include "kgecore/gfx/KGEDraw.h"
#include "kgecore/gfx/KGEGLFuncs.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGESavedVertexTransforms.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/space/KGETransform.h"
#include "natives/Src/QNRigData.h"
#include "uslscore/math/USMatrix4x4.h"
#include "uslscore/profile/USProfilerScope.h"

#include <cmath>
#include <vector>

namespace {

// Axes whose pairwise dot products add up to more than this are sheared.
constexpr float SHEAR_THRESHOLD = 0.00001f;
// Where a joint that does not project is drawn: off any window.
constexpr float OFF_SCREEN = 1000.0f;
// In window units, so a joint's square is 6 across however far away the joint is.
constexpr float JOINT_MARK_HALF_SIZE = 3.0f;
// A factor on the joint's axis in world space, so the line shows the scale too: an axis of length
// 2 is drawn 0.2 long.
constexpr float AXIS_LENGTH = 0.1f;

constexpr u32 MAGENTA = 0xFFFF00FF;     // packed ABGR
constexpr u32 RED = 0xFF0000FF;
constexpr u32 GREEN = 0xFF00FF00;

typedef USMetaVec3D < float > Vec3;

//----------------------------------------------------------------//
Vec3 Axis ( const USAffine3D& mtx, u32 axis ) {
	// Axis 0 lies in m [ 0 ] to m [ 2 ], axis 1 in m [ 3 ] to m [ 5 ], axis 2 in m [ 6 ] to m [ 8
	// ].
	return Vec3 { mtx.m [ 3 * axis ], mtx.m [ 3 * axis + 1 ], mtx.m [ 3 * axis + 2 ]};
}

//----------------------------------------------------------------//
void SetAxis ( USAffine3D& mtx, u32 axis, const Vec3& value ) {
	mtx.m [ 3 * axis ] = value.mX;
	mtx.m [ 3 * axis + 1 ] = value.mY;
	mtx.m [ 3 * axis + 2 ] = value.mZ;
}

//----------------------------------------------------------------//
float Dot ( const Vec3& a, const Vec3& b ) {
	return ( a.mX * b.mX ) + ( a.mY * b.mY ) + ( a.mZ * b.mZ );
}

//----------------------------------------------------------------//
Vec3 Cross ( const Vec3& a, const Vec3& b ) {
	return Vec3 {( a.mY * b.mZ ) - ( a.mZ * b.mY ), ( a.mZ * b.mX ) - ( a.mX * b.mZ ), ( a.mX * b.mY ) - ( a.mY * b.mX )};
}

//----------------------------------------------------------------//
Vec3 Normalize ( const Vec3& v ) {
	float length = sqrtf ( Dot ( v, v ));
	// A zero vector comes back as it is; dividing by its length would turn every component into
	// NaN.
	if ( length == 0.0f ) return v;
	return Vec3 { v.mX / length, v.mY / length, v.mZ / length };
}

//----------------------------------------------------------------//
Vec3 Scaled ( const Vec3& v, float s ) {
	return Vec3 { v.mX * s, v.mY * s, v.mZ * s };
}

//----------------------------------------------------------------//
// The axes rebuilt perpendicular, x kept, each keeping its length along its
// new direction; the translation stays.
void RemoveShear ( USAffine3D& mtx ) {

	Vec3 a = Axis ( mtx, 0 );
	Vec3 b = Axis ( mtx, 1 );
	Vec3 c = Axis ( mtx, 2 );
	// The dot products are of the axes at full length, so a large scale passes the threshold at a
	// smaller angle than a small one.
	if (( fabsf ( Dot ( a, b )) + fabsf ( Dot ( b, c )) + fabsf ( Dot ( a, c ))) <= SHEAR_THRESHOLD ) return;

	// With a = (1, 0, 0), b = (0.5, 1, 0) and c = (0, 0, 1), z becomes (0, 0, 1), y (0, 1, 0) and
	// x (1, 0, 0). b then ends as (0, 1, 0): its part along a is gone.
	Vec3 z = Normalize ( Cross ( a, b ));
	Vec3 y = Normalize ( Cross ( z, a ));
	Vec3 x = Normalize ( Cross ( y, z ));
	// The dot product carries a sign, so a mirrored axis stays mirrored: with c = (0, 0, -1) and z
	// = (0, 0, 1) the third axis is still (0, 0, -1).
	SetAxis ( mtx, 0, Scaled ( x, Dot ( a, x )));
	SetAxis ( mtx, 1, Scaled ( y, Dot ( b, y )));
	SetAxis ( mtx, 2, Scaled ( z, Dot ( c, z )));
}

//----------------------------------------------------------------//
// The point through the window matrix, divided by w; false when w is 0 or
// not finite.
bool Project ( const USMatrix4x4& mtx, const Vec3& point, Vec3& out ) {
	USMetaVec4D < float > v;
	v.Init ( point.mX, point.mY, point.mZ, 1.0f );
	mtx.Transform ( v );
	// On false out is not written, so the caller has to supply a position of its own. Only w is
	// tested, and a negative w is divided by like any other.
	if (( v.mW == 0.0f ) || !std::isfinite ( v.mW )) return false;
	out.Init ( v.mX / v.mW, v.mY / v.mW, v.mZ / v.mW );
	return true;
}

//----------------------------------------------------------------//
// What the skeleton's debug drawing draws, in window coordinates: the bones
// as pairs of ends, the joints' squares as pairs of triangles, and the lines
// of the joints' x and y axes.
struct SkeletonLines {
	std::vector < KGEDraw::Vec3 >   mBones;
	std::vector < KGEDraw::Vec2 >   mMarks;
	std::vector < KGEDraw::Vec3 >   mAxes [ 2 ];
};

//----------------------------------------------------------------//
// The points are window coordinates already: they go through none of the
// matrices of the layer or the prop that draws them, which get theirs back.
void DrawInWindow ( KGEGfxDevice& device, const SkeletonLines& lines, bool drawAxes ) {

	KGEDraw::Bind ();
	// Has to live until after the last Flush below, so that everything is drawn with the window
	// matrices set here.
	KGESavedVertexTransforms saved ( device );
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_WORLD );
	device.SetVertexTransformIdentity ( KGEGfxDevice::VTX_VIEW );
	device.SetVertexTransform ( KGEGfxDevice::VTX_PROJ, device.GetWindowToNormMatrix ());

	KGEDraw::DrawVertexArray3D ( lines.mBones.data (), ( u32 )lines.mBones.size (), MAGENTA, GL_LINES );
	device.Flush ();
	KGEDraw::DrawVertexArray ( lines.mMarks.data (), ( u32 )lines.mMarks.size (), MAGENTA, GL_TRIANGLES );
	device.Flush ();
	if ( drawAxes ) {
		KGEDraw::DrawVertexArray3D ( lines.mAxes [ 0 ].data (), ( u32 )lines.mAxes [ 0 ].size (), RED, GL_LINES );
		KGEDraw::DrawVertexArray3D ( lines.mAxes [ 1 ].data (), ( u32 )lines.mAxes [ 1 ].size (), GREEN, GL_LINES );
		device.Flush ();
	}
}

//----------------------------------------------------------------//
// The channel of a joint or a const joint, or null for a channel joints do
// not have.
template < typename JOINT >
auto ChannelOf ( JOINT& joint, u32 channel ) -> decltype ( &joint.mLoc.mX ) {
	// Tested first because the offset is unsigned: a channel below CHANNEL_X_LOC would wrap to a
	// huge value and index past the arrays.
	if ( !QNSkeleton::IsChannel ( channel )) return nullptr;
	decltype ( &joint.mLoc ) vectors [] = { &joint.mLoc, &joint.mRot, &joint.mScl };
	u32 offset = channel - QNSkeleton::CHANNEL_X_LOC;
	// The channels run x, y, z through location, rotation, then scale. Offset 4 gives 4 / 3 = 1,
	// the rotation, and 4 % 3 = 1, its y.
	auto& vector = *vectors [ offset / 3 ];
	decltype ( &joint.mLoc.mX ) components [] = { &vector.mX, &vector.mY, &vector.mZ };
	return components [ offset % 3 ];
}

} // namespace

//================================================================//
// QNSkeleton
//================================================================//

//----------------------------------------------------------------//
// On a worker the root transform is only looked at: its inverse is made
// here from the copy, never asked of the transform, which may be shared.
void QNSkeleton::CacheRootTransform () {

	// A root that moves is not noticed while the cache holds; Invalidate has to be called for
	// that.
	if ( this->mRootCached ) return;
	KGETransform* root = this->mRootTransform.Peek ();
	// Without a root the cache stays unmarked, so the next call looks again.
	if ( !root ) return;
	this->mRootLocalToWorld = root->GetLocalToWorldMtx ();
	this->mRootWorldToLocal.Inverse ( this->mRootLocalToWorld );
	this->mRootCached = true;
}

//----------------------------------------------------------------//
void QNSkeleton::DebugDrawJointHierarchy ( KGELayer* layer, bool drawAxes ) {

	u32 total = this->mJoints.Size ();
	if ( !total ) return;
	// The world matrices read below must be up to date. Passing true makes this a step for the
	// main thread.
	this->UpdateJointHierarchy ( true );

	USMatrix4x4 window;
	// Without a layer the matrix is the identity, and world positions are taken as window
	// positions.
	window.Ident ();
	if ( layer ) {
		window = layer->GetWorldToWndMtx ();
	}

	SkeletonLines lines;
	const Vec3 offScreen { OFF_SCREEN, OFF_SCREEN, OFF_SCREEN };

	// Joint 0 gets no mark or bone of its own and appears only as the far end of its children's
	// bones. A skeleton of one joint draws nothing.
	for ( u32 i = 1; i < total; ++i ) {
		const Joint& joint = this->mJoints [ i ];
		const USAffine3D& world = joint.mWorldMtx;
		Vec3 at = world.GetTranslation ();
		s32 parent = joint.mParentIndex;
		// A joint without a usable parent has both ends at its own place, a bone of no length.
		Vec3 parentAt = (( parent >= 0 ) && (( u32 )parent < total )) ? this->mJoints [ parent ].mWorldMtx.GetTranslation () : at;

		Vec3 p0, p1;
		// Both ends must project. If either does not, the bone, the mark and the axes all start
		// off screen, while the lists keep the same number of points per joint.
		bool projected = Project ( window, at, p0 ) && Project ( window, parentAt, p1 );
		if ( !projected ) {
			p0 = offScreen;
			p1 = offScreen;
		}
		lines.mBones.push_back ({ p0.mX, p0.mY, p0.mZ });
		lines.mBones.push_back ({ p1.mX, p1.mY, p1.mZ });

		const float s = JOINT_MARK_HALF_SIZE;
		KGEDraw::Vec2 corners [] = {{ p0.mX - s, p0.mY - s }, { p0.mX + s, p0.mY - s }, { p0.mX + s, p0.mY + s }, { p0.mX - s, p0.mY + s }};
		// The square as the triangles 0-1-2 and 0-2-3. A joint at (100, 50) gets corners from (97,
		// 47) to (103, 53).
		lines.mMarks.insert ( lines.mMarks.end (), { corners [ 0 ], corners [ 1 ], corners [ 2 ], corners [ 0 ], corners [ 2 ], corners [ 3 ]});

		if ( !drawAxes ) continue;
		for ( u32 axis = 0; axis < 2; ++axis ) {
			Vec3 tip = at;
			tip.Add ( Scaled ( Axis ( world, axis ), AXIS_LENGTH ));
			Vec3 end = offScreen;
			if ( !projected || !Project ( window, tip, end )) {
				end = offScreen;
			}
			lines.mAxes [ axis ].push_back ({ p0.mX, p0.mY, p0.mZ });
			lines.mAxes [ axis ].push_back ({ end.mX, end.mY, end.mZ });
		}
	}

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	// With no device the points are simply dropped.
	if ( device ) {
		DrawInWindow ( *device, lines, drawAxes );
	}
}

//----------------------------------------------------------------//
bool QNSkeleton::GetCenterOfMass ( bool includeRoot, USMetaVec3D < float >& center ) {

	this->UpdateJointHierarchy ( true );
	center.Init ( 0.0f, 0.0f, 0.0f );
	u32 included = 0;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		// Counted in a first pass because each joint's share has to be known before the positions
		// are added up.
		included += this->IsIncluded ( i, includeRoot ) ? 1 : 0;
	}
	if ( !included ) return false;

	// Every included joint weighs the same, whatever its size: with 4 of them each adds a quarter
	// of its position. The return above keeps this from dividing by 0.
	float weight = 1.0f / ( float )included;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		if ( !this->IsIncluded ( i, includeRoot )) continue;
		center.Add ( Scaled ( this->mJoints [ i ].mWorldMtx.GetTranslation (), weight ));
	}
	return true;
}

//----------------------------------------------------------------//
float QNSkeleton::GetJointChannel ( u32 joint, u32 channel ) const {

	// Reads the joint's own value without its scale multiplier and needs no update. A wrong joint
	// or channel gives 0, which looks the same as a real 0.
	const float* value = joint < this->mJoints.Size () ? ChannelOf ( this->mJoints [ joint ], channel ) : nullptr;
	return value ? *value : 0.0f;
}

//----------------------------------------------------------------//
bool QNSkeleton::GetJointWorldTransform ( u32 joint, USAffine3D& out ) {

	if ( joint >= this->mJoints.Size ()) return false;
	// The matrix is copied out after the update, so later pose changes do not reach the caller's
	// copy.
	this->UpdateJointHierarchy ( true );
	out = this->mJoints [ joint ].mWorldMtx;
	return true;
}

//----------------------------------------------------------------//
KGETransform* QNSkeleton::GetLinkedJointTransform ( u32 joint ) {
	return joint < this->mJoints.Size () ? this->mJoints [ joint ].mLinkedTransform.Get () : nullptr;
}

//----------------------------------------------------------------//
bool QNSkeleton::GetRootTransform ( USAffine3D* localToWorld, USAffine3D* worldToLocal ) {

	// Either pointer may be null. The result is false when no root is cached, though the matrices
	// are still written.
	this->CacheRootTransform ();
	if ( localToWorld ) *localToWorld = this->mRootLocalToWorld;
	if ( worldToLocal ) *worldToLocal = this->mRootWorldToLocal;
	return this->mRootCached;
}

//----------------------------------------------------------------//
// With no joint included the bounds are an empty box at the origin.
bool QNSkeleton::GetWorldBounds ( bool includeRoot, USBox& bounds ) {

	this->UpdateJointHierarchy ( true );
	bool first = true;
	bounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		if ( !this->IsIncluded ( i, includeRoot )) continue;
		Vec3 at = this->mJoints [ i ].mWorldMtx.GetTranslation ();
		// The first joint starts the box, so the origin does not count: joints at x = 5 and x = 7
		// give 5 to 7, not 0 to 7.
		if ( first ) {
			bounds.InitPoint ( at );
			first = false;
		}
		else {
			bounds.GrowToPoint ( at );
		}
	}
	return !first;
}

//----------------------------------------------------------------//
void QNSkeleton::InitJoints ( u32 total ) {

	// Has to come before Init, since the linked transforms hold addresses of matrices in the
	// joints about to be replaced.
	this->UnlinkAllTransforms ();
	this->mJoints.Init ( total );
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
void QNSkeleton::InitJointHierarchy ( QNRigData& rig ) {

	// A rig that has not loaded leaves the current joints as they are.
	if ( !rig.IsLoadSucceeded ()) return;

	u16 total = rig.GetNumJoints ();
	this->InitJoints ( total );
	for ( u16 i = 0; i < total; ++i ) {
		const QNRigData::JointDef* def = rig.GetJointDef ( i );
		// The cast alone would turn NO_PARENT into 65535, a parent index that looks real; the
		// skeleton marks a missing parent with a negative number.
		s32 parent = def->mParentIndex == QNRigData::NO_PARENT ? -1 : ( s32 )def->mParentIndex;
		// Goes in index order because SetJoint builds on the parent's world matrix, which must
		// have been set already.
		this->SetJoint ( i, def->mLoc, def->mRot, def->mScl, parent );
	}
}

//----------------------------------------------------------------//
void QNSkeleton::Invalidate () {
	// Both are needed: with only the joints marked stale, the next update would use the old root
	// matrix again.
	this->mJointsValid = false;
	this->mRootCached = false;
}

//----------------------------------------------------------------//
// A joint after the first without a parent takes the rig root as its
// parent: it is placed as the root joint is.
void QNSkeleton::MakeModelMtx ( u32 index ) {

	Joint& joint = this->mJoints [ index ];
	if ( index == 0 ) {
		joint.mModelMtx = joint.mLocalMtx;
		return;
	}
	s32 parent = joint.mParentIndex;
	// A parent at or after this index has no model matrix for this pass yet, so it is treated as
	// no parent.
	if (( parent < 0 ) || (( u32 )parent >= index )) {
		joint.mModelMtx = joint.mLocalMtx;
		return;
	}
	// The local matrix applies first, then the parent's model matrix, which already contains all
	// its ancestors.
	joint.mModelMtx.Multiply ( joint.mLocalMtx, this->mJoints [ parent ].mModelMtx );
	// A turned joint under an uneven scale gets sheared: turned by 45 degrees under a scale of (2,
	// 1, 1), its x and y axes have a dot product of about -1.5. Cleaning each joint here keeps the
	// shear from passing on to its children.
	RemoveShear ( joint.mModelMtx );
}

//----------------------------------------------------------------//
// Root motion sets the tracker's location on top of where the tracker was
// when set.
void QNSkeleton::MoveTracker ( const TrackerLocation& location ) {

	KGETransform* tracker = this->mTracker.Get ();
	if ( !tracker ) return;
	float rest [ 3 ] = { this->mTrackerRestLoc.mX, this->mTrackerRestLoc.mY, this->mTrackerRestLoc.mZ };
	for ( u32 axis = 0; axis < 3; ++axis ) {
		// A set axis takes the location's value as it is, and the others return to rest. From a
		// rest of (1, 2, 3) with only x set to 5, the tracker goes to (5, 2, 3).
		rest [ axis ] = location.mSet [ axis ] ? location.mValue [ axis ] : rest [ axis ];
	}
	tracker->SetLoc ( rest [ 0 ], rest [ 1 ], rest [ 2 ]);
	tracker->ScheduleUpdate ();
}

//----------------------------------------------------------------//
void QNSkeleton::ScheduleLinkedJointUpdates () {

	// Does for the linked transforms what UpdateJointHierarchy leaves out when scheduleLinked is
	// false.
	if ( !this->mNumLinkedTransforms ) return;
	s32 live = 0;
	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		KGETransform* linked = this->mJoints [ i ].mLinkedTransform.Get ();
		if ( linked ) {
			linked->ScheduleUpdate ();
			++live;
		}
	}
	// The recount drops links whose transform has died, so that the test at the top can skip the
	// walk once none is left.
	this->mNumLinkedTransforms = live;
}

//----------------------------------------------------------------//
void QNSkeleton::SetJoint ( u32 index, const USMetaVec3D < float >& loc, const USMetaVec3D < float >& rot, const USMetaVec3D < float >& scl, s32 parent ) {

	if ( index >= this->mJoints.Size ()) return;

	Joint& joint = this->mJoints [ index ];
	joint.mParentIndex = parent;
	joint.mLoc = loc;
	joint.mRot = rot;
	joint.mScl = scl;
	joint.mSclMultiplier.Init ( 1.0f, 1.0f, 1.0f );
	joint.mLocalMtx.SetScaleRotateTranslate ( scl.mX, scl.mY, scl.mZ, rot.mX, rot.mY, rot.mZ, loc.mX, loc.mY, loc.mZ );
	// Provisional, as it leaves out the root transform. The joints are marked stale below, so the
	// next update makes the real world and model matrices.
	joint.mWorldMtx = joint.mLocalMtx;
	joint.mModelMtx.Ident ();

	if ( parent >= 0 ) {
		KGE_ASSERT_TEXT (( u32 )parent < index, "parentJointIndex < jointIndex" );
		// A parent that does not come before the joint adds nothing here: the world matrix stays
		// equal to the local one.
		if (( u32 )parent < index ) {
			joint.mWorldMtx.Multiply ( joint.mLocalMtx, this->mJoints [ parent ].mWorldMtx );
		}
	}
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
// Only the low 16 bits of the attribute id name the channel.
void QNSkeleton::SetJointChannel ( u32 joint, u32 attrID, float value ) {

	KGE_ASSERT_TEXT ( joint < this->mJoints.Size (), "jointIndex < self->mJoints.Size ()" );
	if ( joint >= this->mJoints.Size ()) return;
	float* channel = ChannelOf ( this->mJoints [ joint ], attrID & 0xFFFF );
	// An unknown channel is ignored and leaves the pose valid, so it costs no update.
	if ( !channel ) return;
	*channel = value;
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
void QNSkeleton::SetJointSclMultiplier ( u32 joint, const USMetaVec3D < float >& multiplier ) {

	KGE_ASSERT ( joint < this->mJoints.Size ());
	if ( joint >= this->mJoints.Size ()) return;
	// Kept apart from the joint's scale and multiplied in at each update, so GetJointChannel still
	// returns the plain scale. SetJoint resets it to 1.
	this->mJoints [ joint ].mSclMultiplier = multiplier;
	this->mJointsValid = false;
}

//----------------------------------------------------------------//
// The transform builds its matrices on top of the joint's world matrix.
void QNSkeleton::SetLinkedJointTransform ( u32 joint, KGETransform* transform ) {

	if ( joint >= this->mJoints.Size ()) return;
	Joint& target = this->mJoints [ joint ];

	// The old transform is detached before the new one is attached, so linking the same transform
	// again ends attached and counted once. One that has died gives null and stays in the count
	// until the next recount.
	KGETransform* previous = target.mLinkedTransform.Get ();
	if ( previous ) {
		previous->SetAttachedMtx ( nullptr );
		previous->ScheduleUpdate ();
		--this->mNumLinkedTransforms;
	}
	target.mLinkedTransform.Set ( transform );
	if ( transform ) {
		transform->SetAttachedMtx ( &target.mWorldMtx );
		transform->ScheduleUpdate ();
		++this->mNumLinkedTransforms;
	}
}

//----------------------------------------------------------------//
void QNSkeleton::SetRootTransform ( KGETransform* transform ) {
	this->mRootTransform.Set ( transform );
	// The world matrices contain the root, so they go stale along with its cached matrix.
	this->mJointsValid = false;
	this->mRootCached = false;
}

//----------------------------------------------------------------//
void QNSkeleton::SetTracker ( KGETransform* transform ) {

	KGETransform* previous = this->mTracker.Get ();
	if ( previous ) {
		// The old tracker goes back to its rest before the new rest is read. Setting the same
		// transform again therefore does not take root motion into the rest location.
		previous->SetLoc ( this->mTrackerRestLoc.mX, this->mTrackerRestLoc.mY, this->mTrackerRestLoc.mZ );
		previous->ScheduleUpdate ();
	}
	this->mTracker.Set ( transform );
	if ( transform ) {
		const KGEAttrVec3D& loc = transform->GetLoc ();
		this->mTrackerRestLoc.Init ( loc.mX, loc.mY, loc.mZ );
	}
}

//----------------------------------------------------------------//
void QNSkeleton::UnlinkAllTransforms () {

	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		KGETransform* linked = this->mJoints [ i ].mLinkedTransform.Get ();
		if ( linked ) {
			linked->SetAttachedMtx ( nullptr );
			linked->ScheduleUpdate ();
		}
		// Cleared for dead links too, so every slot is empty when the count goes to 0.
		this->mJoints [ i ].mLinkedTransform.Set ( nullptr );
	}
	this->mNumLinkedTransforms = 0;
}

//----------------------------------------------------------------//
// Parents come before children, so one pass in index order does. A worker
// (scheduleLinked false) only looks at the weak pointers; the main thread's
// steps let go of the dead ones.
void QNSkeleton::UpdateJointHierarchy ( bool scheduleLinked ) {

	// When a worker has already updated the pose, a later call with scheduleLinked true ends here
	// and schedules nothing; ScheduleLinkedJointUpdates is the way to reach the linked transforms
	// then.
	if ( this->mJointsValid ) return;

	static USProfilerZone sZone ( "QNSkeleton::UpdateJointHierarchy" );
	USProfilerScope scope ( sZone );

	// Before the loop, because every world matrix is multiplied by the root's.
	this->CacheRootTransform ();
	if ( scheduleLinked ) {
		this->mNumLinkedTransforms = 0;
	}

	for ( u32 i = 0; i < this->mJoints.Size (); ++i ) {
		Joint& joint = this->mJoints [ i ];
		// With root scaling off only the first joint's own scale is replaced by 1, and its
		// multiplier still counts: a scale of 2 with a multiplier of 1.5 gives 3 when on and 1.5
		// when off.
		Vec3 scale = (( i == 0 ) && !this->mRootScalingEnabled ) ? Vec3 { 1.0f, 1.0f, 1.0f } : joint.mScl;
		scale.Init ( scale.mX * joint.mSclMultiplier.mX, scale.mY * joint.mSclMultiplier.mY, scale.mZ * joint.mSclMultiplier.mZ );
		joint.mLocalMtx.SetScaleRotateTranslate ( scale.mX, scale.mY, scale.mZ, joint.mRot.mX, joint.mRot.mY, joint.mRot.mZ, joint.mLoc.mX, joint.mLoc.mY, joint.mLoc.mZ );
		// Needs this joint's local matrix, just made, and the parent's model matrix from earlier
		// in this pass.
		this->MakeModelMtx ( i );
		// The root is applied here and not in the model matrix, so children do not pick it up
		// twice.
		joint.mWorldMtx.Multiply ( joint.mModelMtx, this->mRootLocalToWorld );

		if ( !scheduleLinked ) continue;
		KGETransform* linked = joint.mLinkedTransform.Get ();
		if ( linked ) {
			linked->ScheduleUpdate ();
			++this->mNumLinkedTransforms;
		}
	}
	this->mJointsValid = true;
}

//----------------------------------------------------------------//
QNSkeleton::QNSkeleton () {
	// Until a root is cached, world matrices equal model matrices.
	this->mRootLocalToWorld.Ident ();
	this->mRootWorldToLocal.Ident ();
}

//----------------------------------------------------------------//
QNSkeleton::~QNSkeleton () {
	// A linked transform may outlive the skeleton and would otherwise keep the address of a matrix
	// that is gone.
	this->UnlinkAllTransforms ();
}
