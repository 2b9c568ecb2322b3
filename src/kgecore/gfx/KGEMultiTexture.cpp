/*
 * Keeps a list of textures and hands it to the graphics device as one state. The list has to be
 * sized by Reserve before SetTexture can fill it, and ApplyState then passes on the filled entries
 * from the front. The array stores plain pointers; RetainMember and ReleaseMember keep the
 * textures alive, paired in SetTexture and finished off in the destructor.
 */
#include "kgecore/gfx/KGEMultiTexture.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/gfx/KGETextureBase.h"

//================================================================//
// KGEMultiTexture
//================================================================//

//----------------------------------------------------------------//
bool KGEMultiTexture::ApplyState () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !device ) return false;

	u32 count = 0;
	// Entries A, B, null, C give a count of 2, so C is not bound even though it is set.
	while (( count < this->mTextures.Size ()) && this->mTextures [ count ]) {
		++count;
	}
	return device->SetMultiTexture ( this->mTextures.Data (), count );
}

//----------------------------------------------------------------//
// The dropped entries' member references stay until the multi-texture goes.
void KGEMultiTexture::Reserve ( u32 count ) {

	// Resizing starts from an empty list and nulls each entry, so no earlier texture carries over;
	// a count of 0 leaves the list empty.
	this->mTextures.Clear ();
	if ( count ) {
		this->mTextures.Resize ( count );
		for ( u32 i = 0; i < count; ++i ) {
			this->mTextures [ i ] = nullptr;
		}
	}
}

//----------------------------------------------------------------//
void KGEMultiTexture::SetTexture ( u32 index, KGETextureBase* texture ) {

	// An index beyond the reserved size is ignored rather than growing the list. Setting the same
	// texture again returns early, leaving its reference untouched.
	if (( index >= this->mTextures.Size ()) || ( this->mTextures [ index ] == texture )) return;
	// The new texture is retained before the old one is released. A null texture empties the
	// entry, and binding then stops there.
	this->RetainMember ( texture );
	this->ReleaseMember ( this->mTextures [ index ]);
	this->mTextures [ index ] = texture;
}

//----------------------------------------------------------------//
KGEMultiTexture::KGEMultiTexture () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxState )
	RTTI_END
}

//----------------------------------------------------------------//
KGEMultiTexture::~KGEMultiTexture () {

	for ( u32 i = 0; i < this->mTextures.Size (); ++i ) {
		this->ReleaseMember ( this->mTextures [ i ]);
	}
}

//================================================================//
// KGEMultiTexture: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEMultiTexture::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGfxState::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "reserve",        _reserve },
		{ "setTexture",     _setTexture },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: multi:reserve ( count )
int KGEMultiTexture::_reserve ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMultiTexture, "U" )
	u32 count = 0;
	// The current list is dropped only when ReadCount accepts the argument, so a refused count
	// changes nothing.
	if ( KGELogMessages::ReadCount ( state, 2, MAX_TEXTURES, count )) {
		self->Reserve ( count );
	}
	return 0;
}

//----------------------------------------------------------------//
// lua: multi:setTexture ( index, texture )
int KGEMultiTexture::_setTexture ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMultiTexture, "UN" )
	u32 index = state.ValueOr < u32 >( 2, 1 );
	// Script indices start at 1, so 1 addresses entry 0. An index of 0 is ignored; subtracting 1
	// from it would wrap to 4294967295.
	if ( index ) {
		self->SetTexture ( index - 1, state.GetObjectArg < KGETextureBase >( 3, false ));
	}
	return 0;
}
