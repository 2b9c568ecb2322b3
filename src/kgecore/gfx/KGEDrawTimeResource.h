#ifndef KGE_DRAW_TIME_RESOURCE_H
#define KGE_DRAW_TIME_RESOURCE_H

#include "kgecore/gfx/KGEGfxResource.h"

//================================================================//
// KGEDrawTimeResource
//================================================================//
// A GPU resource whose GL objects its own draw makes as it needs them: there
// is no CPU-side data to load or free and nothing to create or bind ahead, so
// a bind always succeeds. What it keeps on the GPU it deletes or forgets
// itself.
class KGEDrawTimeResource :
	public KGEGfxResource {
protected:

	//----------------------------------------------------------------//
	bool            CanRebuild              () override { return true; }
	void            BindOnGPU               () override {}
	void            FreeCPUData             () override {}
	void            CreateOnGPU             () override {}
	bool            LoadCPUData             () override { return true; }
	bool            HasGPUHandle            () override { return true; }
};

#endif
