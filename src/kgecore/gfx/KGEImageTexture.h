#ifndef KGE_IMAGE_TEXTURE_H
#define KGE_IMAGE_TEXTURE_H

#include "kgecore/gfx/KGETextureBase.h"

//================================================================//
// KGEImageTexture
//================================================================//
// An editable bitmap that is also a texture: scripts draw into it with the
// image methods, then mark what changed; the next bind writes only the
// changed rectangle into the existing GL texture (or makes a new one when
// the size changed). Main thread only.
class KGEImageTexture :
	public KGETextureBase,
	public KGEImage {
public:

	enum {
		DIRTY_NONE,
		DIRTY_ALL,
		DIRTY_RECT,
	};

private:

	u32             mDirtyStatus = DIRTY_ALL;
	KGEIntRect      mDirtyRect = { 0, 0, 0, 0 };

	//----------------------------------------------------------------//
	static int      _invalidate             ( lua_State* L );

protected:

	//----------------------------------------------------------------//
	bool            CanRebuild              () override { return true; }
	void            CreateOnGPU             () override;
	void            FreeCPUData             () override;
	bool            HasGPUHandle            () override;
	bool            LoadCPUData             () override { return true; }

public:

	KGE_LUA_FACTORY_CLASS ( KGEImageTexture )

	//----------------------------------------------------------------//
	u32             GetDirtyStatus          () const { return this->mDirtyStatus; }
	const KGEIntRect& GetDirtyRect          () const { return this->mDirtyRect; }
	void            Invalidate              ();
	void            InvalidateRegion        ( KGEIntRect rect );

	void            RegisterClassTable      ( KGELuaState& state ) override;
	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEImageTexture         ();
	                ~KGEImageTexture        () override;
};

#endif
