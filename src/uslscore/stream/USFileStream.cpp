#include "uslscore/stream/USFileStream.h"
#include "uslscore/system/USFileOps.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

struct OpenMode {
	const char*     mMode;          // the C runtime mode
	const char*     mMissing;       // ... in its place for a missing file, or null
	u32             mCaps;
};

const u32 ALL_CAPS = USStream::CAN_READ | USStream::CAN_WRITE | USStream::CAN_SEEK;

// The modes that create ('w') make the file's folder first.
const OpenMode sModes [] = {
	{ "rb", nullptr, USStream::CAN_READ | USStream::CAN_SEEK },     // READ
	{ "rb+", nullptr, ALL_CAPS },                                   // READ_WRITE
	{ "rb+", "wb+", ALL_CAPS },                                     // READ_WRITE_AFFIRM
	{ "wb+", nullptr, ALL_CAPS },                                   // READ_WRITE_NEW
	{ "rb+", nullptr, USStream::CAN_WRITE | USStream::CAN_SEEK },   // WRITE
};

//----------------------------------------------------------------//
// Made and emptied as a save's file is; what is refused is said as an open's
// refusal, as it is in the modes that open an existing file.
ZLFile* OpenCreating ( const char* filename, const char* mode ) {

	if ( !USFileOps::AffirmPath ( USFileOps::GetPathPart ( filename ).c_str ())) {
		zl_refuse_open ( filename, strerror ( errno ));
		return nullptr;
	}
	std::string refusal;
	ZLFile* file = zl_fopen_write_quiet ( filename, mode, refusal );
	if ( !file ) zl_refuse_open ( filename, refusal );
	return file;
}

} // namespace

//================================================================//
// USFileStream
//================================================================//

//----------------------------------------------------------------//
USFileStream::~USFileStream () {
	this->Close ();
}

//----------------------------------------------------------------//
bool USFileStream::Close () {
	bool closed = true;
	if ( this->mSave.GetFile ()) {
		this->mSave.Discard ();
	}
	else if ( this->mFile ) {
		errno = 0;
		closed = zl_fclose ( std::exchange ( this->mFile, nullptr )) == 0;
		this->NoteWrite ( closed );
	}
	this->mFile = nullptr;
	this->mLength = 0;
	this->mCaps = 0;
	return closed;
}

//----------------------------------------------------------------//
bool USFileStream::CloseSave ( bool complete, bool durable ) {
	bool saved = this->mSave.Finish ( complete, durable );
	this->mFile = nullptr;
	this->Close ();
	return saved;
}

//----------------------------------------------------------------//
void USFileStream::Flush () {
	if ( this->mSave.GetFile ()) {
		this->mSave.Flush ();
	}
	else {
		errno = 0;
		this->NoteWrite ( zl_fflush ( this->mFile ) == 0 );
	}
}

//----------------------------------------------------------------//
u32 USFileStream::GetCursor () {
	return ( u32 )zl_ftell ( this->mFile );
}

//----------------------------------------------------------------//
// A write, flush or close the file refuses (a full disk, an entry of a
// mounted archive) is said once for the open file, in the file layer's line,
// as the log says the first line its file refuses: the writes after it fail
// alike.
void USFileStream::NoteWrite ( bool done ) {

	if ( done || this->mWriteRefused || !( this->mCaps & CAN_WRITE )) return;
	this->mWriteRefused = true;
	bool archive = this->mFile && this->mFile->mIsArchive;
	zl_refuse_write ( this->mName.c_str (), archive ? "a path in a mounted archive" : strerror ( errno ? errno : EIO ));
}

//----------------------------------------------------------------//
// The C runtime mode is the mode's own, whatever is at the name: the modes
// that open an existing file leave it to the file layer to find one, through
// the path remap hook too, and to say what is there but cannot be opened (a
// missing file stays quiet). A file created or truncated by the open starts
// empty, whatever it held before. A name that reads as missing but is there
// (a link that loops or leads nowhere) is no file to create: every mode
// refuses it with the cause the modes that open an existing file give.
bool USFileStream::Open ( const char* filename, u32 mode ) {

	this->Close ();
	if ( !filename || !filename [ 0 ] || mode >= sizeof ( sModes ) / sizeof ( sModes [ 0 ])) return false;

	const OpenMode& openMode = sModes [ mode ];
	ZLSTAT filestat;
	bool exists = USFileOps::GetFileStat ( filename, filestat ) && filestat.mExists;
	const char* cmode = !exists && openMode.mMissing ? openMode.mMissing : openMode.mMode;

	// An existing file must be one the stream can measure and seek: a regular
	// file below 4 GiB.
	bool creates = cmode [ 0 ] == 'w';
	if ( creates && !exists && zl_refuse_unreachable ( filename )) return false;
	this->mFile = creates ? OpenCreating ( filename, cmode ) : zl_fopen_regular ( filename, cmode );
	if ( !this->mFile ) return false;
	this->mCaps = openMode.mCaps;
	this->mName = filename;
	this->mWriteRefused = false;

	std::string remapped;
	if ( ZLFileSystem::Get ().RemapPath ( filename, remapped )) {
		exists = USFileOps::GetFileStat ( remapped.c_str (), filestat ) && filestat.mExists;
	}
	this->mLength = exists && !creates ? filestat.mSize : 0;
	return true;
}

//----------------------------------------------------------------//
bool USFileStream::OpenRead ( const char* filename ) {
	return this->Open ( filename, READ );
}

//----------------------------------------------------------------//
bool USFileStream::OpenSave ( const char* filename, ZLSaveTicket ticket ) {

	this->Close ();
	if ( !this->mSave.Open ( filename, std::move ( ticket ))) return false;
	this->mFile = this->mSave.GetFile ();
	this->mCaps = ALL_CAPS;
	return true;
}

//----------------------------------------------------------------//
bool USFileStream::OpenWrite ( const char* filename ) {
	return this->Open ( filename, READ_WRITE_NEW );
}

//----------------------------------------------------------------//
u32 USFileStream::ReadBytes ( void* buffer, u32 size ) {
	if ( !( this->GetCaps () & CAN_READ )) return 0;
	return ( u32 )zl_fread ( buffer, 1, size, this->mFile );
}

//----------------------------------------------------------------//
int USFileStream::SetCursor ( u32 offset ) {
	return zl_fseek ( this->mFile, ( long )offset, SEEK_SET ) == 0 ? 0 : -1;
}

//----------------------------------------------------------------//
u32 USFileStream::WriteBytes ( const void* buffer, u32 size ) {
	if ( !( this->GetCaps () & CAN_WRITE )) return 0;
	u32 written;
	if ( this->mSave.GetFile ()) {
		written = ( u32 )this->mSave.Write ( buffer, size );
	}
	else {
		errno = 0;
		written = ( u32 )zl_fwrite ( buffer, 1, size, this->mFile );
		this->NoteWrite ( written == size );
	}
	long cursor = zl_ftell ( this->mFile );
	if ( cursor > 0 && ( u32 )cursor > this->mLength ) {
		this->mLength = ( u32 )cursor;
	}
	return written;
}
