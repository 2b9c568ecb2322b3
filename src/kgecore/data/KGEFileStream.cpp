#include "kgecore/data/KGEFileStream.h"
#include "kgecore/core/KGELogMgr.h"

//================================================================//
// KGEFileStream
//================================================================//

//----------------------------------------------------------------//
void KGEFileStream::Close () {
	this->CloseDependents ();
	this->mFileStream.Close ();
	this->SetStream ( nullptr );
}

//----------------------------------------------------------------//
KGEFileStream::KGEFileStream () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEStream )
	RTTI_END
}

//----------------------------------------------------------------//
KGEFileStream::~KGEFileStream () {
	this->Close ();
}

//----------------------------------------------------------------//
bool KGEFileStream::Open ( const char* filename, u32 mode ) {

	this->Close ();
	bool opened = this->mFileStream.Open ( filename, mode );
	this->SetStream ( &this->mFileStream );
	return opened;
}

//================================================================//
// KGEFileStream: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEFileStream::RegisterClassTable ( KGELuaState& state ) {

	KGEStream::RegisterClassTable ( state );
	state.SetConstant ( -1, "READ", USFileStream::READ );
	state.SetConstant ( -1, "READ_WRITE", USFileStream::READ_WRITE );
	state.SetConstant ( -1, "READ_WRITE_AFFIRM", USFileStream::READ_WRITE_AFFIRM );
	state.SetConstant ( -1, "READ_WRITE_NEW", USFileStream::READ_WRITE_NEW );
	state.SetConstant ( -1, "WRITE", USFileStream::WRITE );
}

//----------------------------------------------------------------//
void KGEFileStream::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEStream::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "open",               _open },
		{ nullptr, nullptr },
	};
	luaL_register ( state, nullptr, methods );
}

//----------------------------------------------------------------//
// lua: ok = stream:open ( filename [, mode ])
int KGEFileStream::_open ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFileStream, "US" )
	state.PushBool ( self->Open ( state.ValueOr < const char* >( 2, "" ), state.ValueOr < u32 >( 3, USFileStream::READ )));
	return 1;
}
