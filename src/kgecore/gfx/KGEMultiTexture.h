#ifndef KGE_MULTI_TEXTURE_H
#define KGE_MULTI_TEXTURE_H

#include "kgecore/gfx/KGEGfxState.h"
#include "kgecore/lua/KGELuaClass.h"
#include "uslscore/util/USLeanArray.h"

class KGETextureBase;

//================================================================//
// KGEMultiTexture
//================================================================//
// Several textures bound at once, entry i on texture unit i, for shaders
// that sample more than one. Binding stops at the first empty entry. The
// textures are held as Lua members, so they live as long as an entry (or,
// after reserve, the multi-texture) refers to them; they keep their own
// life cycles. Main thread only.
class KGEMultiTexture :
	public KGEGfxState {
public:

	// far beyond the units of any context; scripts reserve no more
	static constexpr u32 MAX_TEXTURES = 256;

private:

	USLeanArray < KGETextureBase* > mTextures;

	//----------------------------------------------------------------//
	static int      _reserve                ( lua_State* L );
	static int      _setTexture             ( lua_State* L );

public:

	KGE_LUA_FACTORY_CLASS ( KGEMultiTexture )

	//----------------------------------------------------------------//
	bool            ApplyState              () override;
	u32             CountTextures           () const { return this->mTextures.Size (); }
	KGETextureBase* GetTexture              ( u32 index ) const { return index < this->mTextures.Size () ? this->mTextures [ index ] : nullptr; }
	void            Reserve                 ( u32 count );
	void            SetTexture              ( u32 index, KGETextureBase* texture );

	void            RegisterInterfaceTable  ( KGELuaState& state ) override;

	                KGEMultiTexture         ();
	                ~KGEMultiTexture        () override;
};

#endif
