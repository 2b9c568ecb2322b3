/*
 * Keeps a GL texture in step with an image held in memory. Changes to the image are only noted, as
 * a dirty rectangle or a wholly dirty image, and the resource is set pending. The next Bind then
 * reaches CreateOnGPU, which updates the existing texture or creates a missing one.
 */
#include "kgecore/gfx/KGEImageTexture.h"

#include <algorithm>

//================================================================//
// KGEImageTexture
//================================================================//

//----------------------------------------------------------------//
void KGEImageTexture::CreateOnGPU () {

	// The dirty status stays set here, so a dirty texture ends in STATE_CREATE_FAILED.
	if ( !this->IsOK ()) return;

	if ( this->mGLTexID && ( this->mDirtyStatus != DIRTY_NONE )) {
		this->UpdateTextureFromImage ( *this, this->mDirtyStatus == DIRTY_ALL ? this->GetRect () : this->mDirtyRect );
	}
	// Tested anew instead of with an else: should an update leave no texture name, one is created
	// at once.
	if ( !this->mGLTexID ) {
		this->CreateTextureFromImage ( *this );
	}
	// Must come before AffirmGPU asks HasGPUHandle, which denies a dirty texture.
	this->mDirtyStatus = DIRTY_NONE;
}

//----------------------------------------------------------------//
void KGEImageTexture::FreeCPUData () {
	// Only the image is cleared: the resource's Clear calls FreeCPUData itself and would recurse.
	KGEImage::Clear ();
	KGETextureBase::FreeCPUData ();
}

//----------------------------------------------------------------//
// A dirty texture asks to be created again, which updates it.
bool KGEImageTexture::HasGPUHandle () {
	return this->mGLTexID && ( this->mDirtyStatus == DIRTY_NONE );
}

//----------------------------------------------------------------//
void KGEImageTexture::Invalidate () {
	this->mDirtyStatus = DIRTY_ALL;
	// The texture name is kept, so the next Bind updates it in place.
	this->SetPending ();
}

//----------------------------------------------------------------//
void KGEImageTexture::InvalidateRegion ( KGEIntRect rect ) {

	// A full update already covers any region.
	if ( this->mDirtyStatus == DIRTY_ALL ) return;

	rect.Order ();
	int width = ( int )this->KGEImage::GetWidth ();
	int height = ( int )this->KGEImage::GetHeight ();
	rect.mXMin = std::min ( std::max ( rect.mXMin, 0 ), width );
	rect.mXMax = std::min ( std::max ( rect.mXMax, 0 ), width );
	rect.mYMin = std::min ( std::max ( rect.mYMin, 0 ), height );
	rect.mYMax = std::min ( std::max ( rect.mYMax, 0 ), height );

	// The old rectangle counts only in this state, as CreateOnGPU leaves it behind. In an image 64
	// wide, x -5 to 10 is clamped to 0 to 10; adding 20 to 80, clamped to 20 to 64, gives 0 to 64.
	if ( this->mDirtyStatus == DIRTY_RECT ) {
		rect.mXMin = std::min ( rect.mXMin, this->mDirtyRect.mXMin );
		rect.mXMax = std::max ( rect.mXMax, this->mDirtyRect.mXMax );
		rect.mYMin = std::min ( rect.mYMin, this->mDirtyRect.mYMin );
		rect.mYMax = std::max ( rect.mYMax, this->mDirtyRect.mYMax );
	}
	this->mDirtyRect = rect;
	this->mDirtyStatus = DIRTY_RECT;
	this->SetPending ();
}

//----------------------------------------------------------------//
KGEImageTexture::KGEImageTexture () {

	RTTI_BEGIN
		RTTI_EXTEND ( KGETextureBase )
		RTTI_EXTEND ( KGEImage )
	RTTI_END
}

//----------------------------------------------------------------//
KGEImageTexture::~KGEImageTexture () {
	// Done here because virtual calls still reach this class's overrides; in a base destructor
	// they no longer would.
	this->KGETextureBase::Clear ();
}

//================================================================//
// KGEImageTexture: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEImageTexture::RegisterClassTable ( KGELuaState& state ) {
	KGETextureBase::RegisterClassTable ( state );
	KGEImage::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEImageTexture::RegisterInterfaceTable ( KGELuaState& state ) {

	KGETextureBase::RegisterInterfaceTable ( state );
	KGEImage::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "invalidate",     _invalidate },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: imageTexture:invalidate ([ xMin, yMin, xMax, yMax ])
int KGEImageTexture::_invalidate ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEImageTexture, "U" )
	if ( state.StackTop () < 2 ) {
		self->Invalidate ();
		return 0;
	}
	int xMin = state.ValueOr < s32 >( 2, 0 );
	int yMin = state.ValueOr < s32 >( 3, 0 );
	int xMax = state.ValueOr < s32 >( 4, 0 );
	int yMax = state.ValueOr < s32 >( 5, 0 );
	// Both x bounds go before the y bounds, unlike in Lua. Missing arguments are 0, so invalidate
	// ( 10, 20 ) passes x 10 to 0 and y 20 to 0.
	self->InvalidateRegion ({ xMin, xMax, yMin, yMax });
	return 0;
}
