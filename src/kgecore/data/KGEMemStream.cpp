/*
 * Backs a script-visible stream with a memory stream the object itself holds. Open sizes that
 * buffer and hands its address to the base class through SetStream; Close takes the address back
 * before emptying the buffer. A script reaches Open through the Lua binding at the end.
 */
#include "kgecore/data/KGEMemStream.h"
#include "kgecore/core/KGELogMgr.h"

#include <algorithm>

//================================================================//
// KGEMemStream
//================================================================//

//----------------------------------------------------------------//
void KGEMemStream::Close () {
	this->CloseDependents ();
	this->SetStream ( nullptr );
	this->mMemStream.Clear ();
}

//----------------------------------------------------------------//
KGEMemStream::KGEMemStream () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEStream )
	RTTI_END
}

//----------------------------------------------------------------//
KGEMemStream::~KGEMemStream () {
	// The buffer is a member, destroyed before the base class part, so the base must lose its
	// pointer here.
	this->Close ();
}

//----------------------------------------------------------------//
bool KGEMemStream::Open ( u32 reserve, u32 chunkSize ) {

	// Closing comes before the check, so a refused chunk size still ends the earlier stream and
	// its contents.
	this->Close ();
	if ( !chunkSize || ( chunkSize > MAX_CHUNK_SIZE )) return false;

	this->mMemStream.SetChunkSize ( chunkSize );
	// The product is taken in 64 bits so that it can't wrap; small chunks lower the ceiling, which
	// bounds the chunk count.
	u64 limit = std::min < u64 >( MAX_RESERVE, ( u64 )chunkSize * MAX_RESERVE_CHUNKS );
	// An oversized reserve is cut to the limit, not refused.
	this->mMemStream.Reserve (( u32 )std::min < u64 >( reserve, limit ));
	this->SetStream ( &this->mMemStream );
	return true;
}

//================================================================//
// KGEMemStream: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEMemStream::RegisterClassTable ( KGELuaState& state ) {

	KGEStream::RegisterClassTable ( state );
	KGE_LUA_CONSTANT ( state, DEFAULT_CHUNK_SIZE );
}

//----------------------------------------------------------------//
void KGEMemStream::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEStream::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "open",               _open },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: ok = stream:open ( [ reserve [, chunkSize ]])
int KGEMemStream::_open ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEMemStream, "U" )
	state.PushBool ( self->Open ( state.ValueOr < u32 >( 2, 0 ), state.ValueOr < u32 >( 3, DEFAULT_CHUNK_SIZE )));
	return 1;
}
