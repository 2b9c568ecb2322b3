/*
 * Culls the gathered subsets of a dynamic mesh and the meshes it adopted, joins their indices into
 * one 16-bit list and draws that list in batches. The pool job prepares the lists, or Draw does so
 * itself when no preparation is ready; Draw waits for the job first, so the two never work on the
 * lists together. RequestPreparation comes before the job, because it takes the view matrix that
 * the job culls with. During a draw, WalkSubset compares each subset with the Walk and marks what
 * changed as pending, and FlushBatch sends the pending state and draws the index range collected
 * so far. Batches find their indices by counting, so the index list must keep the order of the
 * draw list.
 */
#include "natives/Src/QNDynamicMeshDrawContext.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGEGpuEventSink.h"
#include "kgecore/gfx/KGEGpuZoneScope.h"
#include "kgecore/gfx/KGEMaterial.h"
#include "kgecore/gfx/KGERenderState.h"
#include "kgecore/gfx/KGEShaderUniform.h"
#include "kgecore/gfx/KGETexture.h"
#include "kgecore/gfx/KGEVertexBuffer.h"
#include "kgecore/gfx/KGEVertexFormat.h"
#include "kgecore/scene/KGELayer.h"
#include "kgecore/scene/KGEPartitionCell.h"
#include "natives/Src/QNAnimController.h"
#include "natives/Src/QNDynamicSkinning.h"
#include "uslscore/math/USFloat.h"
#include "uslscore/profile/USProfilerScope.h"
#include "uslscore/thread/USThread.h"

#include <cmath>

namespace {

const char* const DRAW_BATCH_NAME = "QNDynamicMesh::DrawContext::DrawBatch";

//----------------------------------------------------------------//
// The affine of a z rotation by a radians about the line x = 0, y = h.
USAffine3D HalfHeightRotation ( float a, float h ) {

	// The matrix keeps its y axis in elements 3 to 5 and its translation in 9 to 11.
	float c = USFloat::Cos ( a );
	float s = USFloat::Sin ( a );
	USAffine3D mtx;
	mtx.Ident ();
	mtx.m [ 0 ] = c;
	mtx.m [ 1 ] = s;
	mtx.m [ 3 ] = -s;
	mtx.m [ 4 ] = c;
	// T ( 0, h, 0 ) · Rz · T ( 0, -h, 0 )
	mtx.m [ 9 ] = h * s;
	// With a quarter turn and h = 2, c is 0 and s is 1, so the translation is ( 2, 2 ): the point
	// ( 0, 2 ) stays where it is and the origin moves to ( 2, 2 ).
	mtx.m [ 10 ] = h - h * c;
	return mtx;
}

} // namespace

//================================================================//
// QNDynamicMesh::DrawContext::Walk
//================================================================//
// The state of one walk of a draw list: the batch open and what the next
// flush must send first.
struct QNDynamicMesh::DrawContext::Walk {
	KGEGfxDevice&               mDevice;
	QNDynamicMesh&              mDrawing;       // the context's owner
	bool                        mReflection;
	// The global uniform mask as the walk found it: each flush goes back to it without the bones
	// bit, and Draw restores it whole at the end.
	u32                         mSavedMask;
	// Null until the first subset, which therefore always counts as a change of mesh.
	QNDynamicMesh*              mMesh = nullptr;
	KGEGfxState*                mTexture = nullptr;
	KGEMaterial*                mMaterial = nullptr;
	bool                        mSkinned = false;
	bool                        mOpen = false;
	// False when the mesh's vertices can't be used. Its subsets are still walked, so that mEnd
	// moves past their indices and later batches read the right ones; only the draw call is left
	// out.
	bool                        mMeshDrawable = false;
	// The open batch is the range from mStart up to but not including mEnd, counted in indices of
	// the combined list, not in bytes.
	u32                         mStart = 0;
	u32                         mEnd = 0;
	USAffine3D                  mModel;
	// Borrowed: either the mesh's own skin matrices or the palette of the shared skinning.
	const USAffine3D*           mBones = nullptr;
	u32                         mBoneCount = 0;
	// A pending flag stays set until a flush really sends its state, so a change is not lost when
	// a flush can't send it yet.
	bool                        mMaterialPending = false;
	bool                        mTexturePending = false;
	bool                        mMatrixPending = false;
	bool                        mBonesValid = false;
	bool                        mBonesSuppressed = false;
	bool                        mUniformsPending = false;
	u32                         mDrawCalls = 0;

	Walk ( KGEGfxDevice& device, QNDynamicMesh& drawing, bool reflection ) :
		mDevice ( device ), mDrawing ( drawing ), mReflection ( reflection ), mSavedMask ( g_shaderUniformMask ) {
		this->mModel.Ident ();
	}
};


//================================================================//
// QNDynamicMesh::DrawContext
//================================================================//

//----------------------------------------------------------------//
// Moves the new list into the draw list; true when the order changed.
bool QNDynamicMesh::DrawContext::BuildDrawList () {

	// Compares pointers position by position: going from A, B to B, A counts as a change although
	// the same subsets are drawn, because the index list follows the order. A different length is
	// a change by itself, and the previous order is then not read.
	bool changed = true;
	if ( this->mNewDrawList.size () == this->mDrawList.size ()) {
		this->mPreviousOrder = this->mDrawList;
		changed = false;
	}
	else {
		std::fill ( this->mPreviousOrder.begin (), this->mPreviousOrder.end (), nullptr );
	}

	this->mDrawList.clear ();
	for ( size_t i = 0; i < this->mNewDrawList.size (); ++i ) {
		Subset* subset = this->mNewDrawList [ i ];
		this->mDrawList.push_back ( subset );
		if ( !changed && ( this->mPreviousOrder [ i ] != subset )) {
			changed = true;
		}
	}
	this->mNewDrawList.clear ();
	return changed;
}

//----------------------------------------------------------------//
QNDynamicMesh::DrawContext::DrawContext ( QNDynamicMesh& mesh ) :
	mMesh ( &mesh ) {
	this->mViewProj.Ident ();
}

//----------------------------------------------------------------//
QNDynamicMesh::DrawContext::~DrawContext () {
	if ( this->mIndexBuffer ) {
		// Zero is GL's name for no buffer, so a context that never drew has nothing to delete.
		KGERenderState::DeleteBuffers ( 1, &this->mIndexBuffer );
	}
}

//----------------------------------------------------------------//
// A draw list built before the last change of a rig binding or an adoption
// may point into freed subsets: it is dropped unread.
void QNDynamicMesh::DrawContext::DropStaleDrawList () {

	if ( this->mGeneration == QNDynamicMesh::GetGeneration ()) return;
	this->mGeneration = QNDynamicMesh::GetGeneration ();
	this->mDrawList.clear ();
	this->mNewDrawList.clear ();
	this->mPreviousOrder.clear ();
	this->mIndexCount = 0;
	// Forces the index list to be rebuilt and uploaded even if the next draw list happens to look
	// the same as the old one.
	this->mIndicesDirty = true;
}

//----------------------------------------------------------------//
void QNDynamicMesh::DrawContext::Draw () {

	static USProfilerZone sZone ( "QNDynamicMesh::DrawContext::Draw" );
	USProfilerScope scope ( sZone );

	this->mDrawCalls = 0;
	// An adopted mesh is drawn by the mesh that adopted it; drawing here too would show its
	// subsets twice.
	if ( this->mExternalOwnerCount ) return;

	QNDynamicMesh& drawing = *this->mMesh;
	drawing.WaitForJob ();
	// A binding or adoption may have changed after the job finished. Preparing again lets
	// DropStaleDrawList discard the old pointers before the loop below follows them.
	if ( this->mGeneration != QNDynamicMesh::GetGeneration ()) {
		this->mPrepared = false;
	}
	if ( !this->mPrepared ) {
		this->LoadViewProj ();
		this->PrepareSubsets ( false );
	}
	if ( !this->mIndexCount ) return;

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return;
	KGEGpuZoneScope gpuZone ( USHashedString ( "QNDynamicMesh" ), drawing.mName.GetText ());

	device->ClearVertexFormat ();
	if ( !this->mIndexBuffer ) {
		g_kgeGL.GenBuffers ( 1, &this->mIndexBuffer );
		// A new buffer has no contents, so the list must be uploaded even if it did not change.
		this->mIndicesDirty = true;
	}
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mIndexBuffer );
	if ( this->mIndicesDirty ) {
		KGERenderState::BufferData ( GL_ELEMENT_ARRAY_BUFFER, this->mIndexCount * sizeof ( u16 ), this->mIndices.Data (), GL_DYNAMIC_DRAW );
		this->mIndicesDirty = false;
	}
	device->SetShader ( nullptr, true );
	device->SetCPUVertexFrames ( 0, 0 );
	device->SetCPUUVFrames ( 0, 1 );

	Walk walk ( *device, drawing, ( drawing.mFlags & QNReflectionLayer::FLAGS_DRAWING_REFLECTION ) != 0 );
	// Keeps bones from being sent between flushes; FlushBatch opens the mask only while it sends a
	// batch's state.
	g_shaderUniformMask = walk.mSavedMask & ~( u32 )KGEShaderUniform::MASK_BONES;

	QNDynamicSkinning& skinning = QNDynamicSkinning::Get ();
	for ( Subset* subset : this->mDrawList ) {
		this->WalkSubset ( walk, *subset );
	}
	// A batch is closed by the subset that differs from it, and nothing follows the last one.
	if ( walk.mOpen ) {
		this->FlushBatch ( walk );
	}
	skinning.End ();
	this->mDrawCalls = walk.mDrawCalls;

	g_shaderUniformMask = walk.mSavedMask;
	KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, 0 );
	device->ClearVertexFormat ();
}

//----------------------------------------------------------------//
void QNDynamicMesh::DrawContext::DrawBatch ( Walk& walk ) {

	u32 count = walk.mEnd - walk.mStart;
	if ( !count || !walk.mMeshDrawable || !walk.mMaterial ) return;

	walk.mDevice.BeginDrawCall ( DRAW_BATCH_NAME, 0 );
	zl_gpu_begin_draw_call ( KGEGpuEventSink::EVENT_DRAW_ELEMENTS, GL_TRIANGLES, count );
	KGERenderState::ApplyPending ();
	// With an element buffer bound, the pointer argument is a byte offset into it: a batch
	// starting at index 300 begins at byte 600.
	g_kgeGL.DrawElements ( GL_TRIANGLES, ( GLsizei )count, GL_UNSIGNED_SHORT, reinterpret_cast < const void* >(( uintptr_t )( walk.mStart * sizeof ( u16 ))));
	zl_gpu_end_draw_call ();
	walk.mDevice.EndDrawCall ();
	++walk.mDrawCalls;
}

//----------------------------------------------------------------//
// The subset's world: its controller's root for a skinned subset, its
// dominant joint's world otherwise; mirrored in the reflection pass, and
// turned about the middle height of the drawing mesh by its z rotation.
void QNDynamicMesh::DrawContext::ComputeModel ( Walk& walk, const Subset& subset ) {

	QNDynamicMesh& drawing = walk.mDrawing;
	QNAnimController* controller = subset.mOwner->mAnimController.Get ();
	USAffine3D base;
	base.Ident ();
	if ( controller ) {
		// Skin matrices already carry the joints' poses, so a skinned subset needs only the root.
		// Without a controller or a joint the identity stays.
		if ( subset.mSkinned ) {
			controller->GetRootTransform ( &base, nullptr );
		}
		else if ( const QNSkeleton::Joint* joint = controller->GetSkeleton ().GetJoint ( subset.mDef->mDominantJointIndex )) {
			base = joint->mWorldMtx;
		}
	}

	USAffine3D& model = walk.mModel;
	model = base;
	if ( walk.mReflection ) {
		float offset = drawing.mReflectionOffset;
		if ( KGETransform* plane = drawing.mReflectionTransform.Get ()) {
			// The mirror flips the subset in its own space and leaves its origin at the base
			// height, so this offset carries the origin across the plane. With the plane at 10 and
			// the base at 30, the offset is -40 and the origin lands at -10, as far below the
			// plane as it was above.
			offset = 2.0f * ( plane->GetLocalToWorldMtx ().m [ 10 ] - base.m [ 10 ]);
		}
		USAffine3D mirror;
		mirror.Ident ();
		mirror.m [ 4 ] = -1.0f;
		model.Multiply ( mirror, base );
		model.m [ 10 ] += offset;
	}

	const KGEAttrVec3D& rot = drawing.GetRot ();
	if (( rot.mX * rot.mX + rot.mY * rot.mY + rot.mZ * rot.mZ ) > 0.0f ) {
		float yAxis = std::sqrt ( model.m [ 3 ] * model.m [ 3 ] + model.m [ 4 ] * model.m [ 4 ] + model.m [ 5 ] * model.m [ 5 ]);
		// The bounds are in world units while the turn happens in the model's own space, hence the
		// division by the y axis' length: bounds 200 high under a scale of 2 give a half height of
		// 50. A y axis of length zero gives 0 instead of a division by zero.
		float half = yAxis > 0.0f ? std::fabs ( drawing.mBounds.mMax.mY - drawing.mBounds.mMin.mY ) * 0.5f / yAxis : 0.0f;
		USAffine3D turned;
		turned.Multiply ( HalfHeightRotation ( rot.mZ, half ), model );
		model = turned;
	}
}

//----------------------------------------------------------------//
void QNDynamicMesh::DrawContext::FlushBatch ( Walk& walk ) {

	KGEGfxDevice& device = walk.mDevice;
	QNDynamicSkinning& skinning = QNDynamicSkinning::Get ();

	if ( skinning.IsActive () && walk.mMeshDrawable ) {
		KGEVertexFormat* format = walk.mMesh->mVertexBuffer->GetFormat ();
		// The shared skinning's vertices lie in client memory, so the format is given their
		// address instead of the mesh's vertex buffer.
		device.SetVertexFormat ( format, skinning.GetVertices (), false );
		KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mIndexBuffer, true );
		walk.mBones = skinning.GetPalette ();
		walk.mBoneCount = skinning.GetBoneCount ();
		// The palette is filled anew for each batch, so it has to be sent with every flush, even
		// when mesh and material stay the same.
		walk.mBonesValid = true;
	}

	// everything the batch sets goes to the shader now, bones included
	g_shaderUniformMask = 0xffff;
	KGEMaterial* material = walk.mMaterial;
	if ( walk.mMaterialPending && material ) {
		device.SetPenColor ( material->GetColor ( walk.mDrawing.GetFinalColor ()));
		device.ApplyGfxState ( material );
		walk.mMaterialPending = false;
	}
	if ( walk.mTexturePending ) {
		device.ApplyGfxState ( material ? material->GetTexture ( walk.mTexture ) : walk.mTexture );
		walk.mTexturePending = false;
	}
	if ( walk.mMatrixPending ) {
		device.SetWorldTransform ( walk.mModel );
		walk.mMatrixPending = false;
	}
	// Without a material or shader the uniforms stay pending for a later batch that has one.
	if ( walk.mUniformsPending && material && material->GetShader ()) {
		walk.mMesh->ApplyShaderUniforms ( *material->GetShader ());
		walk.mUniformsPending = false;
	}
	// When a batch suppresses its bones they stay valid, so a later skinned batch of the same mesh
	// can still send them.
	if ( !walk.mBonesSuppressed && walk.mBonesValid && walk.mBones && walk.mBoneCount ) {
		device.SetShaderBones ( walk.mBones, walk.mBoneCount );
		walk.mBonesValid = false;
	}
	device.RebindShader ( true );
	g_shaderUniformMask = walk.mSavedMask & ~( u32 )KGEShaderUniform::MASK_BONES;

	this->DrawBatch ( walk );
	if ( material ) {
		material->ClearDynamicPermutationState ();
	}
	walk.mBonesSuppressed = false;
	// Moves on even when DrawBatch skipped the batch, so the next one starts at its own indices.
	walk.mStart = walk.mEnd;
}

//----------------------------------------------------------------//
// The layer's view for the next preparation, taken on the main thread: the
// job must not follow the mesh's layer link, and the layer may die while
// the job runs.
void QNDynamicMesh::DrawContext::LoadViewProj () {

	KGELayer* layer = RTTITypeRecord::AsTypeOf < KGELayer >( this->mMesh->GetLayer ());
	if ( layer ) {
		this->mViewProj = layer->GetViewProjMtx ();
	}
	else {
		this->mViewProj.Ident ();
	}
}

//----------------------------------------------------------------//
// fromJob: the preparation the pool job runs, which must have been asked
// for; the draw runs it itself when no job was.
void QNDynamicMesh::DrawContext::PrepareSubsets ( bool fromJob ) {

	static USProfilerZone sZone ( "QNDynamicMesh::DrawContext::PrepareSubsets" );
	USProfilerScope scope ( sZone );

	// The usual case in a draw after the job has run: the lists are ready and nothing is repeated.
	if ( this->mPrepared ) return;
	this->DropStaleDrawList ();

	QNDynamicMesh& mesh = *this->mMesh;
	if ( KGEPartitionCell::BoxInClipVolume ( mesh.mBounds, this->mViewProj )) {
		// a job takes what the main thread gathered as it readied the mesh:
		// gathering writes adopted meshes that other owners' jobs read
		std::vector < Subset* >* list = &mesh.mVisibleSubsets;
		u32 count = mesh.GetGatheredIndexCount ();
		if ( !fromJob ) {
			mesh.mUpdatesSinceGather = 1;
			count = mesh.GetVisibleSubsets ( &list );
		}

		this->mNewDrawList.clear ();
		// The mesh's own box has just passed the clip test, so without adopted meshes the whole
		// list is taken.
		if ( mesh.mExternalMeshes.empty ()) {
			this->mNewDrawList = *list;
			mesh.mViewState = 1;
		}
		else {
			// a mesh's subsets come together; whether an adopted mesh is in
			// view stays with this job, as other owners' jobs look at it too
			const QNDynamicMesh* looked = nullptr;
			bool inView = false;
			for ( Subset* subset : *list ) {
				const QNDynamicMesh& owner = *subset->mOwner;
				// Tests the box once per run of subsets with the same owner: a list of A, A, B, B
				// costs two tests.
				if ( &owner != looked ) {
					looked = &owner;
					inView = owner.mHasGeometry && KGEPartitionCell::BoxInClipVolume ( owner.mBounds, this->mViewProj );
					if ( looked == &mesh ) {
						mesh.mViewState = inView ? 1 : 0;
					}
				}
				if ( inView ) {
					this->mNewDrawList.push_back ( subset );
				}
			}
		}

		// Only the upload in Draw clears the flag, so a change prepared but not yet drawn must
		// survive a later preparation that finds the same order.
		this->mIndicesDirty = this->BuildDrawList () || this->mIndicesDirty;
		if ( this->mIndices.Size () < count ) {
			this->mIndicesDirty = true;
			// Leaves half as much again to spare, so 300 indices reserve 450 and small growth does
			// not resize the array each time. The dirty flag set above makes the resized array be
			// filled again.
			this->mIndices.Init ( count + count / 2 );
		}
		if ( this->mIndicesDirty ) {
			this->mIndexCount = 0;
			for ( Subset* subset : this->mDrawList ) {
				const QNRigData::SubsetDef& def = *subset->mDef;
				u32 room = this->mIndices.Size () - this->mIndexCount;
				// Never copies past the end of the array: with room for 100, a subset of 120
				// indices gives 100.
				u32 taken = def.mNumIndices < room ? def.mNumIndices : room;
				std::copy ( def.mIndices.data (), def.mIndices.data () + taken, this->mIndices.Data () + this->mIndexCount );
				this->mIndexCount += taken;
			}
		}
	}
	if ( fromJob ) {
		KGE_ASSERT ( this->mAsyncSubsetPrepareRequested );
	}
	this->mPrepared = true;
}

//----------------------------------------------------------------//
void QNDynamicMesh::DrawContext::ReleaseGPU ( bool deleteBuffer ) {

	// Without deleteBuffer the name is forgotten with no GL call, which suits a lost context whose
	// buffers are already gone.
	if ( this->mIndexBuffer && deleteBuffer ) {
		KGERenderState::DeleteBuffers ( 1, &this->mIndexBuffer );
	}
	this->mIndexBuffer = 0;
	this->mIndices.Clear ();
	// Draw returns early on a count of zero, so nothing is drawn until another preparation fills
	// the lists.
	this->mIndexCount = 0;
	this->mIndicesDirty = true;
	this->mDrawList.clear ();
	this->mPreviousOrder.clear ();
	// The skinning is shared, so this releases it for the other contexts as well.
	QNDynamicSkinning::Get ().Release ();
}

//----------------------------------------------------------------//
void QNDynamicMesh::DrawContext::RequestPreparation () {
	// Must not run while a job still reads this context, since it replaces the matrix the job
	// culls with and clears the flag the job sets when done.
	this->LoadViewProj ();
	this->mAsyncSubsetPrepareRequested = true;
	this->mPrepared = false;
}

//----------------------------------------------------------------//
// One subset of the draw list: a new batch where the mesh, texture or
// material changes, then the state the batch's flush must send.
void QNDynamicMesh::DrawContext::WalkSubset ( Walk& walk, Subset& subset ) {

	QNDynamicSkinning& skinning = QNDynamicSkinning::Get ();
	QNDynamicMesh& mesh = *subset.mOwner;

	bool meshChanged = &mesh != walk.mMesh;
	bool textureChanged = subset.mTexture.Get () != walk.mTexture;
	bool materialChanged = subset.mMaterial.Get () != walk.mMaterial;

	if ( meshChanged || textureChanged || materialChanged ) {
		if ( walk.mOpen ) {
			// Flushes before the Walk takes over the new subset's values, because the open batch
			// must be drawn with its own mesh, texture and material.
			this->FlushBatch ( walk );
			if ( skinning.IsActive ()) {
				skinning.Restart ();
			}
		}
		walk.mOpen = true;
	}

	// Skinned subsets of one mesh share the controller's root, so one matrix serves them all; a
	// rigid subset follows its own joint and needs its own.
	bool matrixNeeded = meshChanged || !subset.mSkinned;
	if ( !subset.mSkinned ) {
		walk.mBonesSuppressed = true;
	}

	if ( meshChanged ) {
		skinning.End ();
		walk.mMeshDrawable = mesh.mVertexBuffer != nullptr;
		if ( mesh.mUseDynamicSkinning && walk.mMeshDrawable ) {
			bool fits = mesh.mVertexStride == QNDynamicSkinning::VERTEX_SIZE;
			KGE_ASSERT ( fits );
			const u8* bytes = mesh.mVertexBuffer->GetBytes ();
			// Dynamic skinning reads the vertices on the CPU, so a buffer that gives no bytes, or
			// has another stride, can't be drawn this way.
			walk.mMeshDrawable = fits && bytes;
			if ( walk.mMeshDrawable ) {
				skinning.Begin ( reinterpret_cast < const float* >( bytes ), mesh.mVertexBuffer->GetVertexCount (), mesh.mSkinMatrices.Data (), mesh.mSkinMatrices.Size ());
			}
		}
		else if ( walk.mMeshDrawable ) {
			bool vbLoaded = mesh.mVertexBuffer->ApplyState ();
			KGE_ASSERT ( vbLoaded );
			walk.mMeshDrawable = vbLoaded;
			// a vertex array object brings its own element binding
			KGERenderState::BindBuffer ( GL_ELEMENT_ARRAY_BUFFER, this->mIndexBuffer, true );
		}
	}

	if ( materialChanged ) {
		walk.mMaterialPending = true;
		// Uniforms and bones belong to the shader in use, and another material may bring another
		// shader, so both are sent again.
		walk.mUniformsPending = true;
		walk.mBonesValid = true;
	}
	if ( matrixNeeded ) {
		this->ComputeModel ( walk, subset );
		walk.mMatrixPending = true;
	}
	if ( meshChanged ) {
		walk.mBones = mesh.mSkinMatrices.Data ();
		walk.mBoneCount = mesh.mSkinMatrices.Size ();
		walk.mBonesValid = walk.mBones && walk.mBoneCount;
		walk.mUniformsPending = true;
	}

	walk.mMesh = &mesh;
	walk.mMaterial = subset.mMaterial.Get ();
	walk.mTexture = subset.mTexture.Get ();
	KGEMaterial* material = walk.mMaterial;
	if ( textureChanged ) {
		walk.mTexturePending = true;
	}
	if (( materialChanged || ( subset.mSkinned != walk.mSkinned )) && material ) {
		// The earlier value is kept in the or: an unchanged permutation must not cancel the
		// material change noted above.
		walk.mMaterialPending = mesh.ApplyShaderFlags ( *material, subset.mSkinned, walk.mReflection ) || walk.mMaterialPending;
	}
	walk.mSkinned = subset.mSkinned;
	if ( meshChanged ) {
		mesh.LoadScissorRect ();
	}

	const QNRigData::SubsetDef& def = *subset.mDef;
	// Outside dynamic skinning there is no palette to overflow, so the whole subset joins the open
	// batch.
	if ( !( subset.mSkinned && skinning.IsActive ())) {
		walk.mEnd += def.mNumIndices;
		return;
	}

	// a batch ends before the triangle that needs a 51st joint
	const u16* indices = def.mIndices.data ();
	u32 left = def.mNumIndices;
	while ( left ) {
		// Add may take only part of the indices. If it takes 600 of 900, those 600 end the batch
		// and are flushed, Restart begins a fresh palette, and the other 300 open the next batch,
		// which stays open for following subsets. The loop relies on a fresh palette accepting at
		// least one triangle.
		u32 taken = skinning.Add ( indices, left );
		walk.mEnd += taken;
		indices += taken;
		left -= taken;
		if ( !left ) break;
		this->FlushBatch ( walk );
		skinning.Restart ();
	}
}
