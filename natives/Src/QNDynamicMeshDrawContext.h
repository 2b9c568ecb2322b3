#ifndef QN_DYNAMIC_MESH_DRAW_CONTEXT_H
#define QN_DYNAMIC_MESH_DRAW_CONTEXT_H

#include "natives/Src/QNDynamicMesh.h"

class KGEGfxDevice;

//================================================================//
// QNDynamicMesh::DrawContext
//================================================================//
// One a mesh: its draw list, the combined 16-bit index list of the list's
// subsets with its GL element buffer, and the hand-over between the pool
// job that prepares them and the draw. The index list is uploaded again
// only when the order of the draw list changed or the buffer was made or
// grown. A draw list built before the last change of a rig binding or an
// adoption anywhere is dropped unread (QNDynamicMesh's generation).
class QNDynamicMesh::DrawContext {
private:

	friend class QNDynamicMesh;

	QNDynamicMesh*              mMesh;
	u32                         mExternalOwnerCount = 0;
	std::atomic < bool >        mAsyncSubsetPrepareRequested { false };
	std::atomic < bool >        mPrepared { false };
	USMatrix4x4                 mViewProj;         // of the mesh's layer, read on the main thread
	std::vector < Subset* >     mNewDrawList;
	std::vector < Subset* >     mDrawList;
	std::vector < Subset* >     mPreviousOrder;
	u32                         mGeneration = 0;    // of the draw list
	u32                         mIndexBuffer = 0;
	USLeanArray < u16 >         mIndices;
	u32                         mIndexCount = 0;
	bool                        mIndicesDirty = true;
	u32                         mDrawCalls = 0;     // of the last draw

	struct Walk;

	//----------------------------------------------------------------//
	bool            BuildDrawList           ();
	void            ComputeModel            ( Walk& walk, const Subset& subset );
	void            DrawBatch               ( Walk& walk );
	void            FlushBatch              ( Walk& walk );
	void            DropStaleDrawList       ();
	void            LoadViewProj            ();
	void            PrepareSubsets          ( bool fromJob );
	void            WalkSubset              ( Walk& walk, Subset& subset );

public:

	//----------------------------------------------------------------//
	void            Draw                    ();
	u32             GetDrawCalls            () const { return this->mDrawCalls; }
	const std::vector < Subset* >& GetDrawList () const { return this->mDrawList; }
	u32             GetExternalOwnerCount   () const { return this->mExternalOwnerCount; }
	u32             GetIndexCount           () const { return this->mIndexCount; }
	const u16*      GetIndices              () const { return this->mIndices.Data (); }
	bool            IsPrepared              () const { return this->mPrepared; }
	bool            AreIndicesDirty         () const { return this->mIndicesDirty; }
	// The job's preparation: culls the mesh, builds the draw list and, when
	// its order changed, the index list.
	void            PrepareAsync            () { this->PrepareSubsets ( true ); }
	// Frees the GL element buffer (deleting it unless the context is lost)
	// and the index list; the next preparation in view builds them again.
	void            ReleaseGPU              ( bool deleteBuffer );
	// On the main thread, before the job is queued: takes the layer's view.
	void            RequestPreparation      ();

	explicit        DrawContext             ( QNDynamicMesh& mesh );
	                ~DrawContext            ();
};

#endif
