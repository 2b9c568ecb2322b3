#ifndef KGE_GFX_RESOURCE_H
#define KGE_GFX_RESOURCE_H

#include "kgecore/gfx/KGEGfxState.h"
#include "uslscore/util/USLinkedList.h"

class KGEGfxResource;

typedef USLinkedList < KGEGfxResource* > KGEGfxResourceList;

//================================================================//
// KGEGfxResource
//================================================================//
// A GL object the engine owns, with the CPU-side data it is rebuilt from.
// The GL object is created lazily by the first Bind, can be dropped to save
// memory (soft release) or forgotten when the context is lost, and comes back
// at the next Bind. Its age is the number of frames since that last Bind.
// Main thread only.
class KGEGfxResource :
	public KGEGfxState {
public:

	enum {
		STATE_READY,            // the GL object exists
		STATE_CREATE_FAILED,
		STATE_PRECREATE,        // data loaded, the GL object comes at the next bind
		STATE_CLEARED,          // no GL object and no promise of one until the next load
		STATE_LOAD_FAILED,
	};

private:

	friend class KGEGfxDevice;

	u32                             mState = STATE_PRECREATE;
	u32                             mLastBindFrame = 0;
	KGEGfxResourceList::Node        mLink;

	//----------------------------------------------------------------//
	static int      _getAge                 ( lua_State* L );
	static int      _softRelease            ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	// what every concrete resource provides
	virtual bool    CanRebuild              () = 0;
	virtual void    BindOnGPU               () = 0;
	virtual void    FreeCPUData             () = 0;
	virtual void    CreateOnGPU             () = 0;
	// Deletes the GL object, at once or through the device's delete queue.
	virtual void    DeleteOnGPU             () = 0;
	// Forgets the GL name without deleting it: it belongs to a lost context.
	virtual void    ForgetGPUHandle         () = 0;
	virtual bool    LoadCPUData             () = 0;
	virtual bool    HasGPUHandle            () = 0;

public:

	//----------------------------------------------------------------//
	bool            AffirmGPU               ();
	bool            Bind                    ();
	void            Clear                   ();
	void            DropHandle              ();
	u32             GetAge                  () const;
	u32             GetLastBindFrame        () const { return this->mLastBindFrame; }
	u32             GetState                () const { return this->mState; }
	void            Load                    ();
	void            ReleaseGPU              ();
	bool            SoftRelease             ( u32 age );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEGfxResource          ();
	                ~KGEGfxResource         () override;
};

#endif
