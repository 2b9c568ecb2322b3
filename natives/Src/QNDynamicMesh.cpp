#include "natives/Src/QNDynamicMesh.h"
#include "kgecore/core/KGELogMgr.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGEShader.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/lua/KGEDefaultArgs.h"
#include "natives/Src/QNAnimController.h"
#include "natives/Src/QNDynamicMeshDrawContext.h"
#include "natives/Src/QNKavo.h"
#include "natives/Src/QNLightEnvironment.h"

#include <algorithm>
#include <cmath>

std::atomic < u32 > QNDynamicMesh::sGeneration { 0 };
std::atomic < u64 > QNDynamicMesh::sWalkStamps { 0 };

namespace {

const float LIGHT_EPSILON = 0.00001f;
const char* const UNNAMED = "<unnamed>";

//----------------------------------------------------------------//
const USHashedString& FlagName ( u32 index ) {
	static const USHashedString names [] = {
		USHashedString ( "g_bSkinned" ),
		USHashedString ( "g_bReflection" ),
		USHashedString ( "g_bGradientLighting" ),
		USHashedString ( "g_bRimLighting" ),
		USHashedString ( "g_bNonDirectionalRimLighting" ),
	};
	return names [ index ];
}

enum { FLAG_SKINNED, FLAG_REFLECTION, FLAG_GRADIENT, FLAG_RIM, FLAG_NON_DIRECTIONAL_RIM };

//----------------------------------------------------------------//
const USHashedString& UniformName ( u32 index ) {
	static const USHashedString names [] = {
		USHashedString ( "g_vLocalCenter" ),
		USHashedString ( "g_vEntityPivot" ),
		USHashedString ( "g_vGradientLightColorTopWidth" ),
		USHashedString ( "g_vGradientLightColorBottomOffset" ),
		USHashedString ( "g_vRimLightDirectionCompositingDirectionality" ),
		USHashedString ( "g_vRimLightColor" ),
	};
	return names [ index ];
}

//----------------------------------------------------------------//
void GrowBox ( USBox& box, bool& first, const USMetaVec3D < float >& point ) {
	if ( first ) {
		box.InitPoint ( point );
		first = false;
	}
	else {
		box.GrowToPoint ( point );
	}
}

} // namespace

//================================================================//
// QNDynamicMesh
//================================================================//

//----------------------------------------------------------------//
bool QNDynamicMesh::AddExternalMesh ( QNDynamicMesh& other ) {

	const char* refusal = nullptr;
	if ( &other == this ) {
		refusal = "a mesh cannot adopt itself";
	}
	else if ( std::any_of ( this->mExternalMeshes.begin (), this->mExternalMeshes.end (), [ &other ]( KGEWeakPtr < QNDynamicMesh >& mesh ) { return mesh.Get () == &other; })) {
		refusal = "the mesh is adopted here already";
	}
	// only a mesh that something adopts can be reached from another
	else if ( this->IsAdopted () && other.IsAdopting ( *this )) {
		refusal = "the mesh adopts this one, directly or through others";
	}
	if ( refusal ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNDynamicMesh:addExternalMesh: %s", refusal );
		return false;
	}

	this->WaitForJob ();
	other.WaitForJob ();
	this->mExternalMeshes.emplace_back ();
	this->mExternalMeshes.back ().Set ( &other );
	++other.mDrawContext->mExternalOwnerCount;
	this->mUpdatesSinceGather = 1;
	BumpGeneration ();
	return true;
}

//----------------------------------------------------------------//
void QNDynamicMesh::AddSubsetMaterial ( KGEMaterial& material ) {

	for ( KGEWeakPtr < KGEMaterial >& listed : this->mSubsetMaterials ) {
		if ( listed.Get () == &material ) return;
	}
	this->mSubsetMaterials.emplace_back ();
	this->mSubsetMaterials.back ().Set ( &material );
}

//----------------------------------------------------------------//
// Only switches off what the lighting does not need; the material's own
// permutation decides the rest.
bool QNDynamicMesh::ApplyShaderFlags ( KGEMaterial& material, bool skinned, bool reflection ) {

	this->ComputeShading ();
	bool changed = false;
	if ( skinned ) {
		changed = material.SetDynamicPermutationFlag ( FlagName ( FLAG_SKINNED ), true ) || changed;
	}
	if ( reflection ) {
		changed = material.SetDynamicPermutationFlag ( FlagName ( FLAG_REFLECTION ), true ) || changed;
	}
	if ( !this->mShading.mGradientEnabled ) {
		changed = material.SetDynamicPermutationFlag ( FlagName ( FLAG_GRADIENT ), false ) || changed;
	}
	if ( !this->mShading.mRimEnabled ) {
		return material.SetDynamicPermutationFlag ( FlagName ( FLAG_RIM ), false ) || changed;
	}
	if ( !this->mShading.mRimDirectional ) {
		changed = material.SetDynamicPermutationFlag ( FlagName ( FLAG_NON_DIRECTIONAL_RIM ), false ) || changed;
	}
	return changed;
}

//----------------------------------------------------------------//
// A uniform the current program lacks is skipped.
void QNDynamicMesh::ApplyShaderUniforms ( KGEShader& shader ) {

	this->ComputeShading ();
	const Shading& shading = this->mShading;
	shader.SetUniformVec ( UniformName ( 0 ), shading.mLocalCenter, 2, true );
	shader.SetUniformVec ( UniformName ( 1 ), shading.mPivotXY, 2, true );
	shader.SetUniformVec ( UniformName ( 2 ), shading.mGradientTopWidth, 4, true );
	shader.SetUniformVec ( UniformName ( 3 ), shading.mGradientBottomOffset, 4, true );
	if ( shading.mRimEnabled ) {
		shader.SetUniformVec ( UniformName ( 4 ), shading.mRimDirectionCompositingDirectionality, 4, true );
		shader.SetUniformVec ( UniformName ( 5 ), shading.mRimColor, 3, true );
	}
}

//----------------------------------------------------------------//
bool QNDynamicMesh::ApplyState () {
	this->LoadGfxState ();
	return false;
}

//----------------------------------------------------------------//
// The controller's pose now is the bind pose. A joint whose world matrix
// cannot be inverted keeps it as its inverse; binding again repairs it.
void QNDynamicMesh::BindInverseBindMatrices () {

	QNAnimController* controller = this->mAnimController.Get ();
	if ( !controller ) return;

	u32 count = this->mSkinJoints.Size ();
	this->mUseDynamicSkinning = count > MAX_PALETTE_JOINTS;
	this->mSkinMatrices.Init ( count );
	for ( u32 i = 0; i < count; ++i ) {
		this->mSkinMatrices [ i ].Ident ();
		SkinJoint& skinJoint = this->mSkinJoints [ i ];
		skinJoint.mInvBindMatrix.Ident ();
		USAffine3D world;
		if (( skinJoint.mJointIndex < 0 ) || !controller->GetJointWorldTransform (( u32 )skinJoint.mJointIndex, world )) continue;
		if ( !skinJoint.mInvBindMatrix.Inverse ( world )) {
			KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNDynamicMesh:setRigData: the bind pose of joint %d cannot be inverted", skinJoint.mJointIndex + 1 );
		}
	}
}

//----------------------------------------------------------------//
// A rig whose load failed was named by its load's log line: it is refused
// without another.
bool QNDynamicMesh::BindRig ( QNRigData& rig, u32 meshIndex ) {

	const char* refusal = nullptr;
	QNRigData::MeshDef* def = nullptr;
	QNAnimController* controller = this->mAnimController.Get ();
	if ( rig.IsLoadFailed ()) return false;
	if ( !rig.IsLoadSucceeded ()) {
		refusal = "the rig has not loaded";
	}
	else if (( meshIndex > 0xFFFF ) || !( def = rig.GetMeshDef (( u16 )meshIndex ))) {
		refusal = "the rig has no such mesh";
	}
	else if ( def->mHasSkinJoints && !controller ) {
		refusal = "a skinned mesh needs its animation controller first";
	}
	if ( refusal ) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNDynamicMesh:setRigData: %s (mesh %u)", refusal, meshIndex + 1 );
		return false;
	}

	this->WaitForJob ();
	this->mRigData.Set ( *this, &rig );
	this->mMeshIndex = meshIndex;
	this->mVertexBuffer = def->mVertexBuffer.get ();
	this->mVertexStride = def->GetVertexStride ();

	this->ReleaseSubsets ();
	this->mSubsets.Init ( def->mNumSubsetDefs );
	for ( u32 i = 0; i < this->mSubsets.Size (); ++i ) {
		Subset& subset = this->mSubsets [ i ];
		const QNRigData::SubsetDef& subsetDef = def->mSubsetDefs [ i ];
		subset.mOwner = this;
		subset.mName = subsetDef.mName;
		subset.mVisible = subsetDef.mVisible;
		subset.mDef = &subsetDef;
		subset.mSkinned = def->mHasSkinJoints;
		subset.mSortKey = 0.0f;
		this->mBounds.GrowToPoint ( subsetDef.mBoundsMin );
		this->mBounds.GrowToPoint ( subsetDef.mBoundsMax );
	}
	this->mVisibleSubsets.clear ();
	this->mVisibleSubsetsIndexCount = UNKNOWN_INDEX_COUNT;
	this->mUpdatesSinceGather = 1;
	BumpGeneration ();

	if ( !def->mHasSkinJoints ) return true;

	u32 numJoints = controller->GetNumJoints ();
	u32 unmatched = 0;
	this->mSkinJoints.Init ( def->mNumSkinJoints );
	this->mSkinMatrices.Clear ();
	for ( u32 i = 0; i < this->mSkinJoints.Size (); ++i ) {
		u32 jointIndex = i < def->mSkinJointIndices.size () ? def->mSkinJointIndices [ i ] : numJoints;
		SkinJoint& skinJoint = this->mSkinJoints [ i ];
		skinJoint.mInvBindMatrix.Ident ();
		skinJoint.mJointIndex = jointIndex < numJoints ? ( s32 )jointIndex : -1;
		unmatched += jointIndex >= numJoints ? 1 : 0;
	}
	// A controller over a rig that failed to load has no joints, and the
	// failure was named already.
	if ( unmatched && !controller->HasFailedRig ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNDynamicMesh:setRigData: %u of the %u skin joints name joints the controller does not have (it has %u): they follow none",
			unmatched, this->mSkinJoints.Size (), numJoints );
	}
	this->BindInverseBindMatrices ();
	return true;
}

//----------------------------------------------------------------//
u32 QNDynamicMesh::ComputeBounds ( USBox& bounds ) {

	if ( this->IsAdopted ()) return BOUNDS_EMPTY;
	if ( this->mUpdatesSinceGather ) {
		this->GetVisibleSubsets ( nullptr );
	}
	bounds = this->mBounds;
	return this->mHasGeometry ? BOUNDS_OK : BOUNDS_EMPTY;
}

//----------------------------------------------------------------//
// The gradient and rim light from the sampled light state, once a step. A
// rim direction of zero length gives a zero direction. A mesh drawn without
// vertices is reported, and centred on the origin.
void QNDynamicMesh::ComputeShading () {

	Shading& shading = this->mShading;
	if ( shading.mComputed ) return;
	shading.mComputed = true;

	this->UpdateLightStates ();

	USMetaVec3D < float > center { 0.0f, 0.0f, 0.0f };
	bool hasVertices = this->mVertexBuffer && this->mVertexBuffer->IsStreamValid ();
	KGE_ASSERT_TEXT ( hasVertices, "vertexBuffer.IsStreamValid ()" );
	if ( hasVertices ) {
		this->mVertexBuffer->GetBounds ().GetCenter ( center );
	}
	shading.mLocalCenter [ 0 ] = center.mX;
	shading.mLocalCenter [ 1 ] = center.mY;
	shading.mPivotXY [ 0 ] = this->mEntityPivot.mX;
	shading.mPivotXY [ 1 ] = this->mEntityPivot.mY;

	const USMetaVec4D < float >* attrs = this->mLightState.mAttrs;
	const USMetaVec4D < float >& tint = attrs [ QNLightState::VAT_TINTCOLOR ];
	const USMetaVec4D < float >& width = attrs [ QNLightState::VAT_GRADIENT_WIDTH_OFFSET ];
	const USMetaVec4D < float >& top = attrs [ QNLightState::VAT_GRADIENT_COLOR_TOP ];
	const USMetaVec4D < float >& bottom = attrs [ QNLightState::VAT_GRADIENT_COLOR_BOTTOM ];
	float* topWidth = shading.mGradientTopWidth;
	float* bottomOffset = shading.mGradientBottomOffset;
	topWidth [ 0 ] = top.mX * tint.mX;
	topWidth [ 1 ] = top.mY * tint.mY;
	topWidth [ 2 ] = top.mZ * tint.mZ;
	topWidth [ 3 ] = width.mX;
	bottomOffset [ 0 ] = bottom.mX * tint.mX;
	bottomOffset [ 1 ] = bottom.mY * tint.mY;
	bottomOffset [ 2 ] = bottom.mZ * tint.mZ;
	bottomOffset [ 3 ] = width.mY;

	float deviation = 0.0f;
	for ( u32 i = 0; i < 3; ++i ) {
		deviation += std::fabs ( topWidth [ i ] - 1.0f );
	}
	for ( u32 i = 0; i < 3; ++i ) {
		deviation += std::fabs ( bottomOffset [ i ] - 1.0f );
	}
	shading.mGradientEnabled = !(( deviation > -LIGHT_EPSILON ) && ( deviation < LIGHT_EPSILON ));

	const USMetaVec4D < float >& rim = attrs [ QNLightState::VAT_RIM_DIRECTION_INTENSITY_DIRECTIONALITY ];
	const USMetaVec4D < float >& rimColor = attrs [ QNLightState::VAT_RIM_COLOR_COMPOSITING ];
	USMetaVec3D < float > direction { rim.mX, rim.mY, 0.0f };
	if ( QNAnimController* controller = this->mAnimController.Get ()) {
		USAffine3D worldToLocal;
		controller->GetRootTransform ( nullptr, &worldToLocal );
		worldToLocal.TransformVec ( direction );
	}
	float length = std::sqrt ( direction.mX * direction.mX + direction.mY * direction.mY + direction.mZ * direction.mZ );
	float scale = length > 0.0f ? 1.0f / length : 0.0f;
	shading.mRimDirectionCompositingDirectionality [ 0 ] = direction.mX * scale;
	shading.mRimDirectionCompositingDirectionality [ 1 ] = direction.mY * scale;
	shading.mRimDirectionCompositingDirectionality [ 2 ] = rimColor.mW;
	shading.mRimDirectionCompositingDirectionality [ 3 ] = rim.mW;
	shading.mRimColor [ 0 ] = rimColor.mX * rim.mZ;
	shading.mRimColor [ 1 ] = rimColor.mY * rim.mZ;
	shading.mRimColor [ 2 ] = rimColor.mZ * rim.mZ;
	const float* color = shading.mRimColor;
	shading.mRimEnabled = ( color [ 0 ] * color [ 0 ] + color [ 1 ] * color [ 1 ] + color [ 2 ] * color [ 2 ]) > LIGHT_EPSILON;
	shading.mRimDirectional = rim.mW > LIGHT_EPSILON;
}

//----------------------------------------------------------------//
void QNDynamicMesh::DeleteOnGPU () {
	this->WaitForJob ();
	this->mDrawContext->ReleaseGPU ( true );
}

//----------------------------------------------------------------//
// A deck set by a script is ignored: the mesh draws its rig.
void QNDynamicMesh::Draw ( s32 ) {

	if ( !this->IsVisible () || this->IsAdopted ()) return;
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device || !this->Bind ()) return;

	device->SetPenColor ( this->GetFinalColor ());
	device->SetCullMode (( u32 )this->mCullMode );
	device->SetDepthTest (( u32 )this->mDepthTest );
	device->SetDepthWrite ( this->mDepthMask );
	device->SetBlendMode ( this->mBlendMode );
	this->LoadScissorRect ();
	this->mDrawContext->Draw ();
}

//----------------------------------------------------------------//
// The joint that carries a subset's bounds: the controller joint of its
// dominant skin joint, or for an unskinned subset the dominant joint
// itself; the controller's root when that names no joint.
bool QNDynamicMesh::FindCarryingJoint ( const Subset& subset, USAffine3D& world ) {

	QNAnimController* controller = this->mAnimController.Get ();
	if ( !controller ) return false;
	s32 joint = subset.mDef->mDominantJointIndex;
	if ( subset.mSkinned ) {
		joint = (( u32 )joint < this->mSkinJoints.Size ()) ? this->mSkinJoints [ joint ].mJointIndex : -1;
	}
	const QNSkeleton::Joint* carrier = joint >= 0 ? controller->GetSkeleton ().GetJoint (( u32 )joint ) : nullptr;
	if ( carrier ) {
		world = carrier->mWorldMtx;
	}
	else {
		controller->GetRootTransform ( &world, nullptr );
	}
	return true;
}

//----------------------------------------------------------------//
void QNDynamicMesh::ForgetGPUHandle () {
	this->WaitForJob ();
	this->mDrawContext->ReleaseGPU ( false );
}

//----------------------------------------------------------------//
// The visible subsets of this mesh alone, with the bounds of their corners
// in world space begun in mBounds; answers their indices.
u32 QNDynamicMesh::GatherOwnSubsets ( std::vector < Subset* >& list, bool& first ) {

	this->mBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	first = true;
	u32 count = 0;

	QNAnimController* controller = this->mAnimController.Get ();
	if ( !controller || !this->IsMeshVisible () || !this->GetPartition ()) return 0;

	// linked transforms are scheduled by the controller's own step
	controller->UpdateJointHierarchy ( false );
	for ( u32 i = 0; i < this->mSubsets.Size (); ++i ) {
		Subset& subset = this->mSubsets [ i ];
		if ( !subset.mVisible ) continue;
		USAffine3D world;
		this->FindCarryingJoint ( subset, world );
		subset.mCornerA = subset.mDef->mBoundsMin;
		subset.mCornerB = subset.mDef->mBoundsMax;
		world.Transform ( subset.mCornerA );
		world.Transform ( subset.mCornerB );
		subset.mSortKey = std::max ( subset.mCornerA.mZ, subset.mCornerB.mZ ) + subset.mDef->mSortOffset;
		GrowBox ( this->mBounds, first, subset.mCornerA );
		GrowBox ( this->mBounds, first, subset.mCornerB );
		count += subset.mDef->mNumIndices;
		list.push_back ( &subset );
	}
	return count;
}

//----------------------------------------------------------------//
// The visible subsets of this mesh, then of each adopted mesh not met yet,
// depth first in adoption order, with their skin matrices brought up to
// date; each mesh's bounds take in those of the adopted meshes it gathered.
// Answers the indices. The walk keeps its own stack, however deep the
// adoptions go, and meets each mesh once, however many paths lead to it;
// it waits for the jobs that read a mesh before writing it, and lists the
// adopted meshes it met in mReached. Main thread only.
u32 QNDynamicMesh::GatherVisibleSubsets ( std::vector < Subset* >& list ) {

	struct Step {
		QNDynamicMesh*  mMesh;
		size_t          mNext;      // the adopted mesh to look at next
		u32             mCount;
		bool            mFirst;     // nothing has bounded the mesh yet
	};
	u64 stamp = NextWalkStamp ();
	std::vector < Step > stack;
	this->mReached.clear ();
	for ( QNDynamicMesh* mesh = this; mesh; ) {
		mesh->WaitForJob ();
		mesh->mWalkStamp = stamp;
		if ( mesh != this ) {
			this->mReached.push_back ( mesh );
		}
		mesh->UpdateSkinMatrices ();
		Step step { mesh, 0, 0, true };
		step.mCount = mesh->GatherOwnSubsets ( list, step.mFirst );
		stack.push_back ( step );

		mesh = nullptr;
		while ( !mesh && !stack.empty ()) {
			Step& top = stack.back ();
			std::vector < KGEWeakPtr < QNDynamicMesh >>& externals = top.mMesh->mExternalMeshes;
			while ( !mesh && ( top.mNext < externals.size ())) {
				QNDynamicMesh* external = externals [ top.mNext++ ].Get ();
				mesh = ( external && ( external->mWalkStamp != stamp )) ? external : nullptr;
			}
			if ( mesh ) break;

			Step done = top;
			stack.pop_back ();
			QNDynamicMesh& gathered = *done.mMesh;
			gathered.mHasGeometry = done.mCount > 0;
			if ( gathered.mHasGeometry ) {
				gathered.mBounds.Bless ();
			}
			if ( stack.empty ()) return done.mCount;
			Step& owner = stack.back ();
			if ( !done.mCount ) continue;
			owner.mCount += done.mCount;
			GrowBox ( owner.mMesh->mBounds, owner.mFirst, gathered.mBounds.mMin );
			GrowBox ( owner.mMesh->mBounds, owner.mFirst, gathered.mBounds.mMax );
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// The cached world bounds in the prop's own space, so that the node update
// brings them back to the world.
u32 QNDynamicMesh::GetPropBounds ( USBox& bounds ) {

	if ( this->IsAdopted () || !this->mHasGeometry ) return BOUNDS_EMPTY;
	bounds = this->mBounds;
	bounds.Transform ( this->GetWorldToLocalMtx ());
	return BOUNDS_OK;
}

//----------------------------------------------------------------//
u32 QNDynamicMesh::GetVisibleSubsets ( std::vector < Subset* >** list ) {

	if ( this->mUpdatesSinceGather ) {
		this->WaitForJob ();
		this->mVisibleSubsets.clear ();
		this->mVisibleSubsetsIndexCount = this->GatherVisibleSubsets ( this->mVisibleSubsets );
		this->mUpdatesSinceGather = 0;
	}
	if ( list ) {
		*list = &this->mVisibleSubsets;
	}
	return this->GetGatheredIndexCount ();
}

//----------------------------------------------------------------//
// The job reads the meshes its mesh's gathering met; they wait for it
// before they change or go.
void QNDynamicMesh::HoldForJob () {

	this->mJobHolds = true;
	this->mJobsReading.fetch_add ( 1, std::memory_order_relaxed );
	if ( !this->mJobPrepares ) return;
	for ( QNDynamicMesh* mesh : this->mReached ) {
		mesh->mJobsReading.fetch_add ( 1, std::memory_order_relaxed );
	}
}

//----------------------------------------------------------------//
bool QNDynamicMesh::IsAdopted () const {
	return this->mDrawContext->mExternalOwnerCount > 0;
}

//----------------------------------------------------------------//
// Whether other is this mesh or is reached through its adopted meshes;
// each mesh is looked at once.
bool QNDynamicMesh::IsAdopting ( const QNDynamicMesh& other ) {

	if ( &other == this ) return true;
	u64 stamp = NextWalkStamp ();
	this->mWalkStamp = stamp;
	std::vector < QNDynamicMesh* > pending { this };
	while ( !pending.empty ()) {
		QNDynamicMesh* mesh = pending.back ();
		pending.pop_back ();
		for ( KGEWeakPtr < QNDynamicMesh >& external : mesh->mExternalMeshes ) {
			QNDynamicMesh* reached = external.Get ();
			if ( !reached || ( reached->mWalkStamp == stamp )) continue;
			if ( reached == &other ) return true;
			reached->mWalkStamp = stamp;
			pending.push_back ( reached );
		}
	}
	return false;
}

//----------------------------------------------------------------//
bool QNDynamicMesh::IsSubsetVisible ( u32 index ) {
	return ( index < this->mSubsets.Size ()) && this->mSubsets [ index ].mVisible;
}

//----------------------------------------------------------------//
void QNDynamicMesh::OnUpdate ( float ) {

	this->WaitForJob ();
	USBox bounds;
	u32 status = this->ComputeBounds ( bounds );
	this->UpdateBounds ( bounds, status );
	if ( this->mUpdatesSinceGather < 0x7fffffff ) {
		++this->mUpdatesSinceGather;
	}
	this->mViewState = -1;
	this->mLightStateValid = false;
	this->mTargetLightStateValid = false;
	this->mShading.mComputed = false;
}

//----------------------------------------------------------------//
// Run directly rather than as a queued job, it holds nothing to let go of.
void QNDynamicMesh::PrepareAsync () {

	if ( this->mJobPrepares ) {
		this->mDrawContext->PrepareAsync ();
	}
	if ( !this->mJobHolds ) return;
	this->mJobHolds = false;
	if ( this->mJobPrepares ) {
		for ( QNDynamicMesh* mesh : this->mReached ) {
			mesh->mJobsReading.fetch_sub ( 1, std::memory_order_release );
		}
	}
	this->mJobsReading.fetch_sub ( 1, std::memory_order_release );
}

//----------------------------------------------------------------//
// Gathers afresh, here on the main thread, what the job will read; whether
// the job prepares is decided here too, as a script may hide the prop
// while the job runs.
void QNDynamicMesh::PrepareForRender () {

	this->WaitForJob ();
	this->mUpdatesSinceGather = 1;
	USBox bounds;
	u32 status = this->ComputeBounds ( bounds );
	this->UpdateBounds ( bounds, status );
	this->mJobPrepares = this->IsVisible () && !this->IsAdopted ();
	this->mDrawContext->RequestPreparation ();
}

//----------------------------------------------------------------//
QNDynamicMesh::QNDynamicMesh () :
	mName ( UNNAMED ),
	mDrawContext ( new DrawContext ( *this )) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEProp )
		RTTI_EXTEND ( KGEAction )
		RTTI_EXTEND ( KGEGfxResource )
		RTTI_EXTEND ( QNDynamicMeshBase )
	RTTI_END

	this->mFlags |= QNReflectionLayer::FLAGS_REFLECTABLE;
	this->mBounds.Init ( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
	if ( QNKavo* kavo = KGEGlobals::Find < QNKavo >()) {
		kavo->AddDynamicMesh ( *this );
	}
}

//----------------------------------------------------------------//
// Meshes this one adopted are given back; owners that adopted it skip it
// from now on, and every draw list that may hold its subsets is dropped.
QNDynamicMesh::~QNDynamicMesh () {

	this->WaitForJob ();
	if ( QNKavo* kavo = KGEGlobals::Find < QNKavo >()) {
		kavo->RemoveDynamicMesh ( *this );
	}
	for ( KGEWeakPtr < QNDynamicMesh >& external : this->mExternalMeshes ) {
		if ( QNDynamicMesh* mesh = external.Get ()) {
			mesh->WaitForJob ();
			--mesh->mDrawContext->mExternalOwnerCount;
		}
	}
	this->mExternalMeshes.clear ();
	this->mAnimController.Set ( *this, nullptr );
	this->mSkinMatrices.Clear ();
	this->ReleaseSubsets ();
	this->mRigData.Set ( *this, nullptr );
	this->mDrawContext.reset ();
	this->mReflectionTransform.Clear ();
	BumpGeneration ();
}

//----------------------------------------------------------------//
void QNDynamicMesh::ReleaseSubsets () {
	for ( u32 i = 0; i < this->mSubsets.Size (); ++i ) {
		this->mSubsets [ i ].mTexture.Set ( *this, nullptr );
		this->mSubsets [ i ].mMaterial.Set ( *this, nullptr );
	}
	this->mSubsets.Clear ();
}

//----------------------------------------------------------------//
bool QNDynamicMesh::RemoveExternalMesh ( QNDynamicMesh& other ) {

	auto found = std::find_if ( this->mExternalMeshes.begin (), this->mExternalMeshes.end (), [ &other ]( KGEWeakPtr < QNDynamicMesh >& mesh ) { return mesh.Get () == &other; });
	if ( found == this->mExternalMeshes.end ()) {
		KGELogMgr::Log ( KGELogMgr::LOG_ERROR, "QNDynamicMesh:removeExternalMesh: the mesh is not adopted here" );
		return false;
	}
	this->WaitForJob ();
	other.WaitForJob ();
	this->mExternalMeshes.erase ( found );
	u32& owners = other.mDrawContext->mExternalOwnerCount;
	KGE_ASSERT ( owners > 0 );
	if ( owners ) {
		--owners;
	}
	this->mUpdatesSinceGather = 1;
	other.mUpdatesSinceGather = 1;
	BumpGeneration ();
	return true;
}

//----------------------------------------------------------------//
void QNDynamicMesh::SetAnimController ( QNAnimController* controller ) {
	if ( controller == this->mAnimController.Get ()) return;
	this->WaitForJob ();
	this->mAnimController.Set ( *this, controller );
	this->mUpdatesSinceGather = 1;
}

//----------------------------------------------------------------//
// Into the materials of the adopted meshes, the extra materials and the
// mesh's own; a type of none removes the value, as does a null texture.
void QNDynamicMesh::SetShaderValue ( const USHashedString& name, u32 type, const float* values, KGEGfxState* texture ) {

	std::vector < KGEMaterial* > materials;
	for ( KGEWeakPtr < QNDynamicMesh >& external : this->mExternalMeshes ) {
		QNDynamicMesh* mesh = external.Get ();
		if ( mesh && mesh->mMaterial.Get ()) {
			materials.push_back ( mesh->mMaterial.Get ());
		}
	}
	for ( KGEWeakPtr < KGEMaterial >& extra : this->mSubsetMaterials ) {
		if ( KGEMaterial* material = extra.Get ()) {
			materials.push_back ( material );
		}
	}
	if ( this->mMaterial.Get ()) {
		materials.push_back ( this->mMaterial.Get ());
	}

	for ( KGEMaterial* material : materials ) {
		if (( type >= SHADER_VALUE_FLOAT ) && ( type <= SHADER_VALUE_VEC4 )) {
			material->SetShaderValueVec ( name, values, type );
		}
		else if (( type == SHADER_VALUE_TEXTURE ) && texture ) {
			material->SetShaderValueTexture ( name, texture );
		}
		else {
			material->RemoveShaderValue ( name );
		}
	}
}

//----------------------------------------------------------------//
// Jobs never read the flag: the controllers' frame step sets it from the
// workers without waiting.
void QNDynamicMesh::SetSubsetVisible ( u32 index, bool visible ) {
	if ( index >= this->mSubsets.Size ()) return;
	this->mSubsets [ index ].mVisible = visible;
}

//----------------------------------------------------------------//
void QNDynamicMesh::SetTargetLightLayer ( const USHashedString& name, float weight ) {
	this->mTargetLightLayerName = name;
	this->mTargetLightWeight = weight;
}

//----------------------------------------------------------------//
// The own layer's state at the entity pivot, moved toward the target
// layer's by its weight; the defaults where there is nothing to sample.
void QNDynamicMesh::UpdateLightStates () {

	QNLightEnvironment* environment = KGEGlobals::Find < QNLightEnvironment >();
	bool targetWeighs = this->mTargetLightLayerName.GetHash () && ( this->mTargetLightWeight > LIGHT_EPSILON );

	if ( !this->mTargetLightStateValid ) {
		if ( !( targetWeighs && environment && environment->SampleLightProbes ( this->mTargetLightLayerName, this->mEntityPivot, this->mTargetLightState ))) {
			this->mTargetLightState.SetDefaults ();
		}
		this->mTargetLightStateValid = true;
	}

	if ( !this->mLightStateValid ) {
		QNLightState sampled;
		if ( this->mLightLayerName.GetHash () && environment && environment->SampleLightProbes ( this->mLightLayerName, this->mEntityPivot, sampled )) {
			if ( targetWeighs ) {
				this->mLightState.Lerp ( sampled, this->mTargetLightState, this->mTargetLightWeight );
			}
			else {
				this->mLightState = sampled;
			}
		}
		else {
			this->mLightState.SetDefaults ();
		}
		this->mLightStateValid = true;
	}
}

//----------------------------------------------------------------//
// Each skin joint's pose relative to its bind pose; the gathering does the
// same for every adopted mesh.
void QNDynamicMesh::UpdateSkinMatrices () {

	QNAnimController* controller = this->mAnimController.Get ();
	if ( controller ) {
		controller->UpdateJointHierarchy ( false );
		u32 count = std::min ( this->mSkinMatrices.Size (), this->mSkinJoints.Size ());
		for ( u32 i = 0; i < count; ++i ) {
			const SkinJoint& skinJoint = this->mSkinJoints [ i ];
			const QNSkeleton::Joint* joint = skinJoint.mJointIndex >= 0 ? controller->GetSkeleton ().GetJoint (( u32 )skinJoint.mJointIndex ) : nullptr;
			if ( joint ) {
				this->mSkinMatrices [ i ].Multiply ( skinJoint.mInvBindMatrix, joint->mModelMtx );
			}
		}
	}
}

//----------------------------------------------------------------//
// The frame's preparation jobs are waited for together, this thread
// running those no worker has begun.
void QNDynamicMesh::WaitForJob () {

	if ( !this->mJobsReading.load ( std::memory_order_acquire )) return;
	QNKavo* kavo = KGEGlobals::Find < QNKavo >();
	KGE_ASSERT ( kavo );
	if ( kavo ) {
		kavo->WaitForDynamicMeshJobs ();
	}
}

//================================================================//
// QNDynamicMesh: Lua
//================================================================//

//----------------------------------------------------------------//
void QNDynamicMesh::ReadSerialized ( KGELuaState& state, KGEDeserializer& deserializer ) {
	KGEProp::ReadSerialized ( state, deserializer );
}

//----------------------------------------------------------------//
void QNDynamicMesh::RegisterClassTable ( KGELuaState& state ) {
	KGEProp::RegisterClassTable ( state );
	KGEAction::RegisterClassTable ( state );
	KGEGfxResource::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void QNDynamicMesh::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEProp::RegisterInterfaceTable ( state );
	KGEAction::RegisterInterfaceTable ( state );
	KGEGfxResource::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "setName",                    _setName },
		{ "setAnimController",          _setAnimController },
		{ "setRigData",                 _setRigData },
		{ "setSubsetAppearance",        _setSubsetAppearance },
		{ "showSubset",                 _showSubset },
		{ "isSubsetVisible",            _isSubsetVisible },
		{ "setReflectable",             _setReflectable },
		{ "addExternalMesh",            _addExternalMesh },
		{ "removeExternalMesh",         _removeExternalMesh },
		{ "setShaderValue",             _setShaderValue },
		{ "getSubsetIndex",             _getSubsetIndex },
		{ "getSubsetName",              _getSubsetName },
		{ "getSubsetInfo",              _getSubsetInfo },
		{ "addSubsetMaterial",          _addSubsetMaterial },
		{ "getBounds",                  _getBounds },
		{ "getWorldBounds",             _getWorldBounds },
		{ "setLightLayerName",          _setLightLayerName },
		{ "setTargetLightLayerName",    _setTargetLightLayerName },
		{ "setEntityPivot",             _setEntityPivot },
		{ "setReflectionOffset",        _setReflectionOffset },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// The subset index at the argument, counted from base (1 or 0); false when
// it is not a subset.
bool QNDynamicMesh::SubsetArg ( KGELuaState& state, int index, u32 base, u32 count, u32& subset ) {

	double value = state.ValueOr < double >( index, -1.0 ) - base;
	if ( !( value >= 0.0 ) || !( value < ( double )count )) return false;
	subset = ( u32 )value;
	return true;
}

//----------------------------------------------------------------//
void QNDynamicMesh::WriteSerialized ( KGELuaState& state, KGESerializer& serializer ) {
	KGEProp::WriteSerialized ( state, serializer );
}

//----------------------------------------------------------------//
// lua: mesh:addExternalMesh ( mesh )
// Refused, with a log line, for the mesh itself, one adopted here already,
// and one that adopts this mesh.
int QNDynamicMesh::_addExternalMesh ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UU" )
	QNDynamicMesh* other = state.GetObjectArg < QNDynamicMesh >( 2, true );
	if ( other ) {
		self->AddExternalMesh ( *other );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:addSubsetMaterial ( material )
int QNDynamicMesh::_addSubsetMaterial ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UU" )
	KGEMaterial* material = state.GetObjectArg < KGEMaterial >( 2, true );
	if ( material ) {
		self->AddSubsetMaterial ( *material );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, zMin, xMax, yMax, zMax = mesh:getBounds ()
// Nothing while another mesh has adopted this one.
int QNDynamicMesh::_getBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	if ( self->IsAdopted ()) return 0;
	state.PushVec3 ( self->mBounds.mMin );
	state.PushVec3 ( self->mBounds.mMax );
	return 6;
}

//----------------------------------------------------------------//
// lua: index = mesh:getSubsetIndex ( name )
// 0-based; nothing when no subset has the name.
int QNDynamicMesh::_getSubsetIndex ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "US" )
	USHashedString name ( state.ValueOr < const char* >( 2, nullptr ));
	for ( u32 i = 0; i < self->mSubsets.Size (); ++i ) {
		if ( self->mSubsets [ i ].mDef->mName.GetHash () == name.GetHash ()) {
			lua_pushnumber ( L, i );
			return 1;
		}
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: visible [, xMin, yMin, zMin, xMax, yMax, zMax, name ] = mesh:getSubsetInfo ( index )
// 1-based; the corners in the world as last gathered.
int QNDynamicMesh::_getSubsetInfo ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UN" )
	u32 index;
	if ( !SubsetArg ( state, 2, 1, self->mSubsets.Size (), index )) return 0;
	const Subset& subset = self->mSubsets [ index ];
	state.PushBool ( subset.mVisible );
	if ( !subset.mVisible ) return 1;
	USBox box;
	box.InitPoint ( subset.mCornerA );
	box.GrowToPoint ( subset.mCornerB );
	state.PushVec3 ( box.mMin );
	state.PushVec3 ( box.mMax );
	state.PushString ( subset.mDef->mName.GetText ());
	return 8;
}

//----------------------------------------------------------------//
// lua: name = mesh:getSubsetName ( index )
// 0-based.
int QNDynamicMesh::_getSubsetName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UN" )
	u32 index;
	if ( !SubsetArg ( state, 2, 0, self->mSubsets.Size (), index )) return 0;
	state.PushString ( self->mSubsets [ index ].mDef->mName.GetText ());
	return 1;
}

//----------------------------------------------------------------//
// lua: xMin, yMin, zMin, xMax, yMax, zMax = mesh:getWorldBounds ([ cached ])
// Not cached: the mesh's vertices placed by the controller's root, which
// needs a controller (else the cached bounds, with a log line).
int QNDynamicMesh::_getWorldBounds ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	USBox bounds = self->mBounds;
	QNAnimController* controller = self->mAnimController.Get ();
	if ( !state.ValueOr < bool >( 2, true ) && self->mRigData.Get () && self->mVertexBuffer ) {
		if ( controller ) {
			USAffine3D root;
			controller->GetRootTransform ( &root, nullptr );
			bounds = self->mVertexBuffer->GetBounds ();
			bounds.Transform ( root );
		}
		else {
			KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNDynamicMesh:getWorldBounds: no animation controller; the cached bounds are given" );
		}
	}
	state.PushVec3 ( bounds.mMin );
	state.PushVec3 ( bounds.mMax );
	return 6;
}

//----------------------------------------------------------------//
// lua: visible = mesh:isSubsetVisible ( index )
// 1-based; false for no subset.
int QNDynamicMesh::_isSubsetVisible ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UN" )
	u32 index;
	state.PushBool ( SubsetArg ( state, 2, 1, self->mSubsets.Size (), index ) && self->IsSubsetVisible ( index ));
	return 1;
}

//----------------------------------------------------------------//
// lua: mesh:removeExternalMesh ( mesh )
int QNDynamicMesh::_removeExternalMesh ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UU" )
	QNDynamicMesh* other = state.GetObjectArg < QNDynamicMesh >( 2, true );
	if ( other ) {
		self->RemoveExternalMesh ( *other );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setAnimController ( controller )
int QNDynamicMesh::_setAnimController ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UU" )
	self->SetAnimController ( state.GetObjectArg < QNAnimController >( 2, true ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setEntityPivot ([ x, y, z ])
// Each value that is no finite number reads as 0.
int QNDynamicMesh::_setEntityPivot ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	self->mEntityPivot = KGEDefaultArgs::Vec3 ( state, 2, { 0.0f, 0.0f, 0.0f });
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setLightLayerName ([ name ])
int QNDynamicMesh::_setLightLayerName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	self->SetLightLayer ( USHashedString ( state.ValueOr < const char* >( 2, nullptr )));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setName ( name )
int QNDynamicMesh::_setName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "US" )
	self->mName = USHashedString ( state.ValueOr < const char* >( 2, UNNAMED ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setReflectable ([ reflectable ])
int QNDynamicMesh::_setReflectable ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	if ( state.ValueOr < bool >( 2, true )) {
		self->mFlags |= QNReflectionLayer::FLAGS_REFLECTABLE;
	}
	else {
		self->mFlags &= ~QNReflectionLayer::FLAGS_REFLECTABLE;
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setReflectionOffset ( height ) or ( transform )
// A number keeps the transform; anything else replaces it (nil clears it).
int QNDynamicMesh::_setReflectionOffset ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	if ( state.IsOfType ( 2, LUA_TNUMBER )) {
		if ( !KGENumberArgs::AreFinite ( state, 2, 2 )) return 0;
		self->mReflectionOffset = state.ValueOr < float >( 2, 0.0f );
		return 0;
	}
	self->mReflectionTransform.Set ( state.GetObjectArg < KGETransform >( 2, false ));
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setRigData ( rig [, mesh ])
// The mesh (1-based) of a loaded rig; a skinned one is bound against the
// controller's pose now, so the controller comes first. An index that is
// no finite number reads as 1.
int QNDynamicMesh::_setRigData ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UU" )
	QNRigData* rig = state.GetObjectArg < QNRigData >( 2, true );
	double index = KGEDefaultArgs::Number < double >( state, 3, 1.0 );
	if ( !rig ) return 0;
	if ( !( index >= 1.0 ) || ( index > 65536.0 )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNDynamicMesh:setRigData: %g is no mesh index", index );
		return 0;
	}
	self->BindRig ( *rig, ( u32 )index - 1 );
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setShaderValue ( name [, type [, value ]])
// Types 1 to 4 a number or a table of 2 to 4 numbers (missing ones 0), 5 a
// texture; without a value, zeros or no texture. Any other type removes
// the value, with a log line when a value was given.
int QNDynamicMesh::_setShaderValue ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "USN" )
	USHashedString name ( state.ValueOr < const char* >( 2, nullptr ));
	double typeArg = state.ValueOr < double >( 3, 0.0 );
	u32 type = (( typeArg >= SHADER_VALUE_FLOAT ) && ( typeArg <= SHADER_VALUE_TEXTURE ) && ( typeArg == std::floor ( typeArg ))) ? ( u32 )typeArg : ( u32 )SHADER_VALUE_NONE;
	bool hasValue = state.StackTop () > 3;

	float values [ 4 ] = { 0.0f, 0.0f, 0.0f, 0.0f };
	KGEGfxState* texture = nullptr;
	if ( hasValue && ( type == SHADER_VALUE_NONE )) {
		KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNDynamicMesh:setShaderValue: %g is no value type (%d to %d); the value is removed", typeArg, SHADER_VALUE_FLOAT, SHADER_VALUE_TEXTURE );
	}
	else if ( hasValue && ( type == SHADER_VALUE_TEXTURE )) {
		texture = KGETexture::TextureFromLuaArg ( state, 4 );
	}
	else if ( hasValue && ( type == SHADER_VALUE_FLOAT )) {
		values [ 0 ] = state.ValueOr < float >( 4, 0.0f );
	}
	else if ( hasValue && state.IsOfType ( 4, LUA_TTABLE )) {
		for ( u32 i = 0; i < type; ++i ) {
			state.PushFieldAt ( 4, ( int )i + 1 );
			if ( lua_type ( L, -1 ) == LUA_TNUMBER ) {
				values [ i ] = ( float )lua_tonumber ( L, -1 );
			}
			else if ( !lua_isnil ( L, -1 )) {
				KGELogMgr::LogForState ( state, KGELogMgr::LOG_ERROR, "QNDynamicMesh:setShaderValue: entry %u is not a number; 0 is used", i + 1 );
			}
			lua_pop ( L, 1 );
		}
	}
	self->SetShaderValue ( name, type, values, texture );
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setSubsetAppearance ({{ texture [, material ]}, ... })
// Entry i for subset i: the texture, and the material when the entry has
// exactly two elements, else the prop's material. Entries that are not
// tables are skipped.
int QNDynamicMesh::_setSubsetAppearance ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UT" )
	if ( !state.IsOfType ( 2, LUA_TTABLE )) return 0;
	self->WaitForJob ();
	u32 count = ( u32 )lua_objlen ( L, 2 ) & 0xFFFF;
	for ( u32 i = 0; ( i < count ) && ( i < self->mSubsets.Size ()); ++i ) {
		if ( !state.PushFieldOfTypeAt ( 2, ( int )i + 1, LUA_TTABLE )) continue;
		int entry = lua_gettop ( L );
		Subset& subset = self->mSubsets [ i ];

		state.PushFieldAt ( entry, 1 );
		subset.mTexture.Set ( *self, lua_isnil ( L, -1 ) ? nullptr : KGETexture::TextureFromLuaArg ( state, -1 ));
		lua_pop ( L, 1 );

		KGEMaterial* material = self->mMaterial.Get ();
		if ( lua_objlen ( L, entry ) == 2 ) {
			state.PushFieldAt ( entry, 2 );
			material = state.GetObjectArg < KGEMaterial >( -1, false );
			lua_pop ( L, 1 );
		}
		subset.mMaterial.Set ( *self, material );
		lua_pop ( L, 1 );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:setTargetLightLayerName ([ name [, weight ]])
// A weight that is no finite number reads as 0.
int QNDynamicMesh::_setTargetLightLayerName ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "U" )
	const char* name = state.ValueOr < const char* >( 2, nullptr );
	self->SetTargetLightLayer ( USHashedString ( name ), name ? KGEDefaultArgs::Number < float >( state, 3, 0.0f ) : 0.0f );
	return 0;
}

//----------------------------------------------------------------//
// lua: mesh:showSubset ( index [, visible ])
// 1-based.
int QNDynamicMesh::_showSubset ( lua_State* L ) {
	KGE_LUA_SETUP ( QNDynamicMesh, "UN" )
	u32 index;
	if ( !SubsetArg ( state, 2, 1, self->mSubsets.Size (), index )) return 0;
	self->SetSubsetVisible ( index, state.ValueOr < bool >( 3, true ));
	return 0;
}
