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
	KGE_LUA_SCOPED_CONSTANT ( state, USFileStream, READ );
	KGE_LUA_SCOPED_CONSTANT ( state, USFileStream, READ_WRITE );
	KGE_LUA_SCOPED_CONSTANT ( state, USFileStream, READ_WRITE_AFFIRM );
	KGE_LUA_SCOPED_CONSTANT ( state, USFileStream, READ_WRITE_NEW );
	KGE_LUA_SCOPED_CONSTANT ( state, USFileStream, WRITE );
}

//----------------------------------------------------------------//
void KGEFileStream::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEStream::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "open",               _open },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// lua: ok = stream:open ( filename [, mode ])
// The modes (READ when none is given): READ reads an existing file. READ_WRITE
// reads and writes an existing file from its start, keeping its bytes. WRITE
// writes an existing file from its start without reading it, keeping the
// bytes past those written; it creates no file. READ_WRITE_AFFIRM opens an
// existing file as READ_WRITE does, and otherwise creates it, and its folder,
// empty. READ_WRITE_NEW creates the file and its folder, or empties the file
// that is there, and reads and writes it. READ, READ_WRITE and WRITE answer
// false for a missing file; any other mode opens nothing.
// What is there but cannot be opened (a socket, a folder, a link that loops or
// leads nowhere, a file or folder the game may not write) is logged with the
// cause, in the same words in every mode; a missing file is not, in a mode
// that opens only an existing one. A name the asset path redirect answers for
// opens where it points, in the modes that open an existing file.
int KGEFileStream::_open ( lua_State* L ) {
	KGE_LUA_SETUP ( KGEFileStream, "US" )
	state.PushBool ( self->Open ( state.FileNameOr ( 2, "" ), state.ValueOr < u32 >( 3, USFileStream::READ )));
	return 1;
}
