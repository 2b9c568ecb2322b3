#include "kgecore/gfx/KGEGfxResource.h"
#include "kgecore/gfx/KGEGfxDevice.h"
#include "kgecore/core/KGELogMessages.h"
#include "kgecore/core/KGELogMgr.h"

namespace {

//----------------------------------------------------------------//
u32 RenderCounter () {
	KGEGfxDevice* device = KGEGfxDevice::Find ();
	return device ? device->GetRenderCounter () : 0;
}

} // namespace

//================================================================//
// KGEGfxResource
//================================================================//

//----------------------------------------------------------------//
// Creates the GL object of a loaded resource; does not look at the context.
bool KGEGfxResource::AffirmGPU () {

	if ( this->mState == STATE_PRECREATE ) {
		this->CreateOnGPU ();
		this->mState = this->HasGPUHandle () ? STATE_READY : STATE_CREATE_FAILED;
	}
	return this->mState == STATE_READY;
}

//----------------------------------------------------------------//
// Without a context nothing changes, so the resource is created once one exists.
bool KGEGfxResource::Bind () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( !( device && device->GetCaps ().HasContext ())) {
		KGELogMgr::LogMessage ( nullptr, KGEGfxResource_MissingDevice );
		return false;
	}
	if ( !this->AffirmGPU ()) return false;

	this->BindOnGPU ();
	this->mLastBindFrame = device->GetRenderCounter ();
	return true;
}

//----------------------------------------------------------------//
void KGEGfxResource::Clear () {

	if ( KGEGfxDevice::Find ()) {
		this->DeleteOnGPU ();
	}
	this->ForgetGPUHandle ();
	this->FreeCPUData ();
	this->mState = STATE_CLEARED;
}

//----------------------------------------------------------------//
// The context that owned the GL object is gone: forget it, delete nothing.
void KGEGfxResource::DropHandle () {

	if ( this->mState == STATE_READY ) {
		this->ForgetGPUHandle ();
		this->mState = STATE_CLEARED;
	}
	else if ( this->mState == STATE_PRECREATE ) {
		this->mState = STATE_CLEARED;
	}
}

//----------------------------------------------------------------//
u32 KGEGfxResource::GetAge () const {
	return RenderCounter () - this->mLastBindFrame;
}

//----------------------------------------------------------------//
KGEGfxResource::KGEGfxResource () :
	mLink ( this ) {

	RTTI_BEGIN
		RTTI_EXTEND ( KGEGfxState )
	RTTI_END

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->RegisterResource ( *this );
	}
}

//----------------------------------------------------------------//
// The link leaves whatever list still holds it with the node's destruction;
// the device forgets it on every texture unit.
KGEGfxResource::~KGEGfxResource () {

	KGEGfxDevice* device = KGEGfxDevice::Find ();
	if ( device ) {
		device->UnregisterResource ( *this );
		device->ForgetTexture ( *this );
	}
}

//----------------------------------------------------------------//
// A resource whose creation failed stays failed until it is cleared.
void KGEGfxResource::Load () {

	if ( this->mState == STATE_CREATE_FAILED ) return;
	if ( this->mState == STATE_READY ) {
		this->DeleteOnGPU ();
		this->ForgetGPUHandle ();
	}
	this->mState = this->LoadCPUData () ? STATE_PRECREATE : STATE_LOAD_FAILED;
}

//----------------------------------------------------------------//
void KGEGfxResource::ReleaseGPU () {

	if ( this->mState == STATE_READY ) {
		this->DeleteOnGPU ();
		this->ForgetGPUHandle ();
		this->mState = STATE_CLEARED;
	}
	else if ( this->mState == STATE_PRECREATE ) {
		this->mState = STATE_CLEARED;
	}
}

//----------------------------------------------------------------//
void KGEGfxResource::SetPending () {

	if ( this->mState != STATE_CREATE_FAILED ) {
		this->mState = STATE_PRECREATE;
	}
}

//----------------------------------------------------------------//
// Releases a ready resource idle for at least age frames that can rebuild
// its data; the next Bind creates its GL object again.
bool KGEGfxResource::SoftRelease ( u32 age ) {

	if ( this->mState != STATE_READY ) return false;
	if ( this->GetAge () < age ) return false;
	if ( !this->CanRebuild ()) return false;

	this->Load ();
	return true;
}

//================================================================//
// KGEGfxResource: Lua
//================================================================//

//----------------------------------------------------------------//
// No constants of its own.
void KGEGfxResource::RegisterClassTable ( KGELuaState& state ) {
	KGEGfxState::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEGfxResource::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEGfxState::RegisterInterfaceTable ( state );

	static const luaL_Reg functions [] = {
		{ "getAge",         _getAge },
		{ "softRelease",    _softRelease },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, functions );
}

//----------------------------------------------------------------//
// lua: age = resource:getAge ()
int KGEGfxResource::_getAge ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxResource, "U" )
	state.PushU32 ( self->GetAge ());
	return 1;
}

//----------------------------------------------------------------//
// lua: released = resource:softRelease ( [ age ])
int KGEGfxResource::_softRelease ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEGfxResource, "U" )
	state.PushBool ( self->SoftRelease ( state.ValueOr < u32 >( 2, 0 )));
	return 1;
}
