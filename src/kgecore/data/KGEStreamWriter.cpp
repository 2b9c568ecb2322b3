/*
 * Lets a script write encoded data into another stream. Deflate output goes to the target as the
 * encoder produces it, while base64 output is gathered in mHeldText and copied over by
 * OnCodecFinished when the writer closes. Until that close the target's contents are incomplete,
 * so a script has to close the writer before it reads them back.
 */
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
	// Needed here although the base class closes too: once this destructor has ended, mHeldText is
	// gone and the virtual call no longer reaches this class's OnCodecFinished, so held text would
	// be lost.
	this->Close ();
}

//----------------------------------------------------------------//
void KGEStreamWriter::OnCodecFinished ( USStream& target ) {

	// Nothing is held after a deflate run, or when the encoder was opened directly on the target.
	if ( !this->mHeldText.GetLength ()) return;
	// Encoding leaves the cursor behind the last byte written, so it is rewound for the copy to
	// start at the first.
	this->mHeldText.SetCursor ( 0 );
	target.WriteStream ( this->mHeldText );
	// Emptied so that a later close cannot write the same text again.
	this->mHeldText.Clear ();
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
		// Level and window bits must be set before Adopt, since Adopt opens the encoder.
		deflater->SetCompressionLevel ( state.ValueOr < s32 >( 3, DEFAULT_LEVEL ));
		deflater->SetWindowBits ( state.ValueOr < s32 >( 4, DEFAULT_WBITS ));
		opened = self->Adopt ( *target, deflater );
	}
	else {
		// A target that takes no bytes gets the encoder itself, so writes report the refusal.
		USStream* output = target->GetUSStream ();
		// Tested after the close above, so the answer describes the target as it is when the new
		// encoder starts.
		bool holds = output && ( output->GetCaps () & USStream::CAN_WRITE );
		self->mHeldText.Clear ();
		// A null third argument makes Adopt open the encoder on the target's own stream.
		opened = self->Adopt ( *target, new USBase64Writer (), holds ? &self->mHeldText : nullptr );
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
