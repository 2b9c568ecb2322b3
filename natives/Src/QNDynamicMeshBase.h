#ifndef QN_DYNAMIC_MESH_BASE_H
#define QN_DYNAMIC_MESH_BASE_H

#include "uslscore/util/USLinkedList.h"

class QNKavo;

//================================================================//
// QNDynamicMeshBase
//================================================================//
// A dynamic mesh as the game singleton prepares it before each frame's
// drawing: its place in the singleton's list, a step on the main thread
// and a job on the pool that nobody waits for here. The dynamic mesh
// derives from it, joining the list when built (QNKavo::AddDynamicMesh);
// its draw, and its destructor before anything is torn down, wait for its
// own job.
class QNDynamicMeshBase {
private:

	friend class QNKavo;

	USLinkedListNode < QNDynamicMeshBase* > mKavoLink { this };

public:

	//----------------------------------------------------------------//
	// On the main thread: refreshes the bounds and asks for a preparation.
	virtual void    PrepareForRender    () = 0;
	// On a pool worker: prepares the subsets of a visible mesh that no
	// other mesh has adopted.
	virtual void    PrepareAsync        () = 0;

	bool            IsListed            () const { return this->mKavoLink.GetList () != nullptr; }

	                    QNDynamicMeshBase   () = default;
	                    QNDynamicMeshBase   ( const QNDynamicMeshBase& ) = delete;
	QNDynamicMeshBase&  operator =          ( const QNDynamicMeshBase& ) = delete;
	virtual             ~QNDynamicMeshBase  () = default;
};

#endif
