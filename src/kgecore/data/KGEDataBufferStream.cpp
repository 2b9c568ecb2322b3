/*
 * Lends a data buffer's own bytes to the script stream interface without copying them. Opening
 * takes a reference, the buffer's lock and a stream hold, then points the byte stream at the
 * locked memory; closing gives all three back. The hold makes calls such as setString and load
 * refuse to run meanwhile, so each open must be paired with one close.
 */
#include "kgecore/data/KGEDataBufferStream.h"
#include "kgecore/data/KGEDataBuffer.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGEDataBufferStream
//================================================================//

//----------------------------------------------------------------//
void KGEDataBufferStream::Close () {

	KGEDataBuffer* data = this->mData.Get ();
	// With no buffer attached there is nothing to give back, so the destructor and Open can call
	// this unconditionally.
	if ( !data ) return;

	this->CloseDependents ();
	this->mByteStream.SetBuffer ( nullptr, 0, 0 );
	this->SetStream ( nullptr );
	data->ReleaseForStream ();
	data->Unlock ();
	// Dropped last: this may be the final reference, and the hold and lock above are released
	// through the same buffer.
	this->mData.Set ( *this, nullptr );
}

//----------------------------------------------------------------//
KGEDataBufferStream::KGEDataBufferStream () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEStream )
	RTTI_END
}

//----------------------------------------------------------------//
KGEDataBufferStream::~KGEDataBufferStream () {
	this->Close ();
}

//----------------------------------------------------------------//
bool KGEDataBufferStream::Open ( KGEDataBuffer& data ) {

	this->Close ();
	this->mData.Set ( *this, &data );

	void* bytes = nullptr;
	u32 size = 0;
	data.Lock ( &bytes, &size );
	data.HoldForStream ();
	// Capacity and length are both the buffer's size: 16 bytes give 16 readable at once and no
	// room beyond.
	this->mByteStream.SetBuffer ( bytes, size, size );
	this->SetStream ( &this->mByteStream );
	return true;
}

//================================================================//
// KGEDataBufferStream: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEDataBufferStream::RegisterClassTable ( KGELuaState& state ) {
	KGEStream::RegisterClassTable ( state );
}

//----------------------------------------------------------------//
void KGEDataBufferStream::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEStream::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "open",               _open },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: ok = stream:open ( buffer )
int KGEDataBufferStream::_open ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEDataBufferStream, "UU" )

	self->Close ();
	KGEDataBuffer* data = state.GetObjectArg < KGEDataBuffer >( 2, true );
	// The previous buffer is already closed here, so a wrong argument leaves the stream closed and
	// returns nothing.
	if ( !data ) return 0;
	state.PushBool ( self->Open ( *data ));
	return 1;
}
