/*
 * Lets a script read the decoded form of another stream. An open call closes whatever the reader
 * had open, builds a base64 or deflate decoder and passes it to Adopt, which opens it over the
 * source and makes it the stream the script reads from. Both Lua entry points run through
 * OpenFromArgs and differ only in a flag.
 */
#include "kgecore/data/KGEStreamReader.h"
#include "kgecore/core/KGELogMgr.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USDeflateReader.h"

//================================================================//
// KGEStreamReader
//================================================================//

//----------------------------------------------------------------//
u32 KGEStreamReader::GetLength () {
	// The downcast holds because OpenFromArgs, which supplies the codec, adopts nothing but reader
	// codecs; before the first open there is none, hence the null test.
	USStreamReader* reader = static_cast < USStreamReader* >( this->GetCodec ());
	return ( reader && reader->IsLengthKnown ()) ? reader->GetLength () : USStream::UNKNOWN_LENGTH;
}

//----------------------------------------------------------------//
KGEStreamReader::KGEStreamReader () {
	RTTI_BEGIN
		RTTI_EXTEND ( KGEStreamAdapter )
	RTTI_END
}

//----------------------------------------------------------------//
KGEStreamReader::~KGEStreamReader () {
	this->Close ();
}

//================================================================//
// KGEStreamReader: Lua
//================================================================//

//----------------------------------------------------------------//
void KGEStreamReader::RegisterClassTable ( KGELuaState& state ) {

	KGEStreamAdapter::RegisterClassTable ( state );
	KGE_LUA_CONSTANT ( state, DEFAULT_WBITS );
}

//----------------------------------------------------------------//
void KGEStreamReader::RegisterInterfaceTable ( KGELuaState& state ) {

	KGEStreamAdapter::RegisterInterfaceTable ( state );

	static const luaL_Reg methods [] = {
		{ "openBase64",         _openBase64 },
		{ "openDeflate",        _openDeflate },
		{ nullptr, nullptr },
	};
	KGELuaClass::SetFunctions ( state, methods );
}

//----------------------------------------------------------------//
// Both opens: close, then decode argument 2 when it is a stream.
int KGEStreamReader::OpenFromArgs ( lua_State* L, bool deflate ) {
	KGE_LUA_SETUP ( KGEStreamReader, "U" )

	self->Close ();
	KGEStream* source = state.GetObjectArg < KGEStream >( 2, true );
	// Without a stream in argument 2 the script gets no value, while a source that is not open
	// gives false; in both cases the reader is already closed.
	if ( !source ) return 0;

	bool opened = false;
	if ( deflate ) {
		USDeflateReader* inflater = new USDeflateReader ();
		// Has to come before Adopt, which opens the decoder.
		inflater->SetWindowBits ( state.ValueOr < s32 >( 3, DEFAULT_WBITS ));
		// Adopt owns the decoder even when it answers false, so it must not be deleted here.
		opened = self->Adopt ( *source, inflater );
	}
	else {
		opened = self->Adopt ( *source, new USBase64Reader ());
	}
	state.PushBool ( opened );
	return 1;
}

//----------------------------------------------------------------//
// lua: ok = reader:openBase64 ( source )
int KGEStreamReader::_openBase64 ( lua_State* L ) {
	return OpenFromArgs ( L, false );
}

//----------------------------------------------------------------//
// lua: ok = reader:openDeflate ( source [, windowBits ])
int KGEStreamReader::_openDeflate ( lua_State* L ) {
	return OpenFromArgs ( L, true );
}
