#ifndef QN_DYNAMIC_MESH_BASE_H
#define QN_DYNAMIC_MESH_BASE_H

#include "kgecore/lua/KGELuaObject.h"
#include "uslscore/util/USLinkedList.h"

class QNKavo;

//================================================================//
// QNDynamicMeshBase
//================================================================//
// A dynamic mesh as the game singleton prepares it before each frame's
// drawing: its place in the singleton's list, a step on the main thread
// and a job on the pool that nobody waits for here. The dynamic mesh
// derives from it, joining the list when built (QNKavo::AddDynamicMesh);
// its draw, and its destructor before anything is torn down, wait for the
// jobs that read it. Animation controllers hold it weakly and drive the
// visibility of the whole mesh and of its subsets.
class QNDynamicMeshBase :
	public virtual KGELuaObject {
private:

	friend class QNKavo;

	USLinkedListNode < QNDynamicMeshBase* > mKavoLink { this };
	bool            mMeshVisible = true;    // a hidden mesh gathers no subsets

public:

	//----------------------------------------------------------------//
	// On the main thread, for every mesh before the frame queues any job:
	// refreshes the bounds and asks for a preparation.
	virtual void    PrepareForRender    () = 0;
	// On the main thread as the mesh's job is queued: what the job will
	// read is held for it until it ends.
	virtual void    HoldForJob          () {}
	// On a pool worker: prepares the subsets of a visible mesh that no
	// other mesh has adopted.
	virtual void    PrepareAsync        () = 0;

	bool            IsListed            () const { return this->mKavoLink.GetList () != nullptr; }

	// Subsets by 0-based index: an index out of range is ignored, and is
	// not visible.
	virtual u32     GetSubsetCount      () = 0;
	virtual bool    IsSubsetVisible     ( u32 index ) = 0;
	virtual void    SetSubsetVisible    ( u32 index, bool visible ) = 0;

	bool            IsMeshVisible       () const { return this->mMeshVisible; }
	void            SetMeshVisible      ( bool visible ) { this->mMeshVisible = visible; }

	                    QNDynamicMeshBase   () = default;
	                    QNDynamicMeshBase   ( const QNDynamicMeshBase& ) = delete;
	QNDynamicMeshBase&  operator =          ( const QNDynamicMeshBase& ) = delete;
	virtual             ~QNDynamicMeshBase  () = default;
};

#endif
