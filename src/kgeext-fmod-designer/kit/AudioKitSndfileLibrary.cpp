// libsndfile's entry points as the kit (and the tests' sample writer) call
// them, forwarded to the library opened when the first sample file is read:
// a game without sample files never maps its codecs. Without the library
// every open fails as an unreadable file does.
#include <sndfile.h>

#include "uslscore/system/USSharedLibrary.h"

namespace {

//----------------------------------------------------------------//
USSharedLibrary& Sndfile () {
	static USSharedLibrary library ( "libsndfile.so.1" );
	return library;
}

} // namespace

#define AUDIOKIT_SNDFILE_REAL( name ) US_SHARED_FUNCTION ( real, Sndfile (), name )

//----------------------------------------------------------------//
int sf_close ( SNDFILE* sound ) {
	AUDIOKIT_SNDFILE_REAL ( sf_close );
	return real ? real ( sound ) : SF_ERR_SYSTEM;
}

//----------------------------------------------------------------//
int sf_error ( SNDFILE* sound ) {
	AUDIOKIT_SNDFILE_REAL ( sf_error );
	return real ? real ( sound ) : SF_ERR_SYSTEM;
}

//----------------------------------------------------------------//
SNDFILE* sf_open ( const char* path, int mode, SF_INFO* info ) {
	AUDIOKIT_SNDFILE_REAL ( sf_open );
	return real ? real ( path, mode, info ) : nullptr;
}

//----------------------------------------------------------------//
SNDFILE* sf_open_virtual ( SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* userData ) {
	AUDIOKIT_SNDFILE_REAL ( sf_open_virtual );
	return real ? real ( io, mode, info, userData ) : nullptr;
}

//----------------------------------------------------------------//
sf_count_t sf_readf_float ( SNDFILE* sound, float* frames, sf_count_t count ) {
	AUDIOKIT_SNDFILE_REAL ( sf_readf_float );
	return real ? real ( sound, frames, count ) : 0;
}

//----------------------------------------------------------------//
sf_count_t sf_readf_short ( SNDFILE* sound, short* frames, sf_count_t count ) {
	AUDIOKIT_SNDFILE_REAL ( sf_readf_short );
	return real ? real ( sound, frames, count ) : 0;
}

//----------------------------------------------------------------//
sf_count_t sf_seek ( SNDFILE* sound, sf_count_t frames, int whence ) {
	AUDIOKIT_SNDFILE_REAL ( sf_seek );
	return real ? real ( sound, frames, whence ) : -1;
}

//----------------------------------------------------------------//
sf_count_t sf_writef_short ( SNDFILE* sound, const short* frames, sf_count_t count ) {
	AUDIOKIT_SNDFILE_REAL ( sf_writef_short );
	return real ? real ( sound, frames, count ) : 0;
}
