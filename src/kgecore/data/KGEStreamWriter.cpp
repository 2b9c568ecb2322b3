#include "kgecore/data/KGEStreamWriter.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USBase64Writer.h"
#include "uslscore/stream/USDeflateWriter.h"

//================================================================//
// KGEStreamWriter
//================================================================//

//----------------------------------------------------------------//
KGEStreamWriter::KGEStreamWriter () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEStreamAdapter )
	RTTI_END
}

//----------------------------------------------------------------//
KGEStreamWriter::~KGEStreamWriter () {
	this->Close ();
}

//================================================================//
// KGEStreamWriter: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEStreamWriter::RegisterClassTable ( KGELuaState& state ) {

	KGEStreamAdapter::RegisterClassTable ( state );
	KGE_LUA_CONSTANT ( state, DEFAULT_LEVEL );
	KGE_LUA_CONSTANT ( state, DEFAULT_WBITS );
}

//----------------------------------------------------------------//
void KGEStreamWriter::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEStreamAdapter::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "openBase64",         _openBase64 },
		{ "openDeflate",        _openDeflate },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// Both opens: close, then encode into argument 2 when it is a stream.
int KGEStreamWriter::OpenFromArgs ( lua_State* L, bool deflate ) {
	KGE_LUA_SETUP ( KGEStreamWriter, "U" )

	self->Close ();
	KGEStream* target = state.GetObjectArg < KGEStream >( 2, true );
	if ( !target ) return 0;

	bool opened = false;
	if ( deflate ) {
		USDeflateWriter* deflater = new USDeflateWriter ();
		deflater->SetCompressionLevel ( state.ValueOr < s32 >( 3, DEFAULT_LEVEL ));
		deflater->SetWindowBits ( state.ValueOr < s32 >( 4, DEFAULT_WBITS ));
		opened = self->Adopt ( *target, deflater );
	}
	else {
		opened = self->Adopt ( *target, new USBase64Writer ());
	}
	state.PushBool ( opened );
	return 1;
}

//----------------------------------------------------------------//
// lua: ok = writer:openBase64 ( target )
int KGEStreamWriter::_openBase64 ( lua_State* L ) {
	return OpenFromArgs ( L, false );
}

//----------------------------------------------------------------//
// lua: ok = writer:openDeflate ( target [, level [, windowBits ]])
int KGEStreamWriter::_openDeflate ( lua_State* L ) {
	return OpenFromArgs ( L, true );
}
