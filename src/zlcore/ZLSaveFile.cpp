#include "zlcore/ZLSaveFile.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_dir.h"
#include "zlcore/zl_sys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

//================================================================//
// ZLSaveFile
//================================================================//

//----------------------------------------------------------------//
ZLSaveFile::ZLSaveFile () {
	this->mFile.mIsArchive = false;
	this->mFile.mFile = nullptr;
}

//----------------------------------------------------------------//
ZLSaveFile::~ZLSaveFile () {
	this->Discard ();
}

//----------------------------------------------------------------//
// Only the file this save made is removed, while it is still locked as this
// save's.
void ZLSaveFile::Discard () {

	this->mFile.Close ();
	if ( !this->mTemp.empty ()) {
		remove ( this->mTemp.c_str ());
	}
	this->mTemp.clear ();
	this->mError = 0;
	zl_sys_unlock_beside ( this->mLock );
	this->mLock = -1;
	this->mTicket.Release ();
}

//----------------------------------------------------------------//
bool ZLSaveFile::Fail ( const std::string& cause ) {
	zl_refuse_write ( this->mName.c_str (), cause );
	this->Discard ();
	return false;
}

//----------------------------------------------------------------//
// A save superseded by a later one that landed first goes without a flush,
// a sync or a line: the later one's bytes are what the target is to hold.
bool ZLSaveFile::Finish ( bool complete, bool durable ) {

	if ( !this->mFile.mFile ) return false;
	if ( !this->mError && !complete ) {
		this->Discard ();
		return false;
	}
	bool superseded = !this->mError && this->mTicket.IsSuperseded ( this->mTarget );
	if ( !superseded && !this->Land ( durable, superseded )) return this->Fail ( strerror ( this->mError ));

	if ( !superseded ) {
		this->mTemp.clear ();   // it is the target now
	}
	this->Discard ();
	return true;
}

//----------------------------------------------------------------//
// The rename replaces the target at once: any reader sees the old file or
// the new one.
bool ZLSaveFile::Land ( bool durable, bool& superseded ) {

	FILE* stream = this->mFile.mFile;
	errno = 0;
	this->Note (( fflush ( stream ) == 0 ) && !ferror ( stream ));
	if ( durable && !this->mError ) {
		this->Note ( zl_sys_sync ( stream ) == 0 );
	}
	this->mFile.mFile = nullptr;
	this->Note ( fclose ( stream ) == 0 );
	if ( !this->mError ) {
		this->Note ( this->mTicket.Land ( this->mTemp, this->mTarget, superseded ));
	}
	return !this->mError;
}

//----------------------------------------------------------------//
int ZLSaveFile::Flush () {
	if ( !this->GetFile ()) return 0;
	errno = 0;
	int result = zl_fflush ( this->GetFile ());
	this->Note ( result == 0 );
	return result;
}

//----------------------------------------------------------------//
ZLFile* ZLSaveFile::GetFile () {
	return this->mFile.mFile ? &this->mFile : nullptr;
}

//----------------------------------------------------------------//
// A stream error with errno unset (a write the stream refused itself) is
// said as an input/output error.
void ZLSaveFile::Note ( bool done ) {
	if ( !done && !this->mError ) {
		this->mError = errno ? errno : EIO;
	}
}

//----------------------------------------------------------------//
// Nothing is written into a mounted archive, nor beside a path inside one.
// The target is named as the order of saves knows it.
bool ZLSaveFile::Open ( const char* filename, ZLSaveTicket ticket ) {

	this->Discard ();
	if ( !filename ) return false;
	this->mName = filename;
	if ( !filename [ 0 ]) return this->Fail ( "no file name" );

	ZLFileSystem& fileSystem = ZLFileSystem::Get ();
	std::string absolute = fileSystem.GetAbsoluteFilePath ( filename );
	if ( fileSystem.FindBestVirtualPath ( absolute.c_str ())) return this->Fail ( "a path in a mounted archive" );

	std::string refusal;
	if ( !zl_write_target ( absolute.c_str (), this->mTarget, refusal )) return this->Fail ( refusal );
	if ( zl_sys_check_writable ( this->mTarget.c_str ()) != 0 ) return this->Fail ( strerror ( errno ));

	// A folder that cannot be made fails the creation below, which says why.
	zl_affirm_path ( fileSystem.GetPathPart ( this->mTarget.c_str ()).c_str ());
	this->mTarget = ZLSaveTicket::TargetOf ( this->mTarget );

	FILE* stream = zl_sys_create_beside ( this->mTarget.c_str (), this->mTemp, this->mLock );
	if ( !stream ) return this->Fail ( strerror ( errno ));
	this->mFile.mFile = stream;
	this->mTicket = std::move ( ticket );
	return true;
}

//----------------------------------------------------------------//
size_t ZLSaveFile::Write ( const void* data, size_t size ) {
	if ( !this->GetFile ()) return 0;
	errno = 0;
	size_t written = zl_fwrite ( data, 1, size, this->GetFile ());
	this->Note ( written == size );
	return written;
}
