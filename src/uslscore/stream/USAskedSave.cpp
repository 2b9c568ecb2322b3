/*
 * Puts off a file save: Ask copies the bytes and takes a ticket, and whichever of Write and
 * Withdraw gets the mutex first uses that ticket up.
 */
#include "uslscore/stream/USAskedSave.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/ZLMemoryReserve.h"
#include "zlcore/zl_file.h"

#include <new>
#include <utility>

//================================================================//
// USAskedSave
//================================================================//

//----------------------------------------------------------------//
// The order knows the save by its file's name as it stands now.
std::shared_ptr < USAskedSave > USAskedSave::Ask ( const char* filename, const void* bytes, u32 size ) {

	std::shared_ptr < USAskedSave > save ( new USAskedSave ( filename ));
	save->mBytes.SetBytes ( bytes, size );
	std::string target = ZLSaveTicket::TargetOf ( ZLFileSystem::Get ().GetAbsoluteFilePath ( save->mFilename.c_str ()));
	// Held until mTicket is set: the order of saves knows the save from TakeDeferred on, and a
	// Write from another thread must not find the ticket still empty.
	USScopedLock lock ( save->mMutex );
	save->mTicket = ZLSaveTicket::TakeDeferred ( target, save );
	return save;
}

//----------------------------------------------------------------//
bool USAskedSave::Withdraw () {

	USScopedLock lock ( this->mMutex );
	// Read before the release, after which the answer would be lost.
	bool asked = this->mTicket.IsHeld ();
	this->mTicket.Release ();
	return asked;
}

//----------------------------------------------------------------//
void USAskedSave::Write () {

	USScopedLock lock ( this->mMutex );
	// Without a ticket the save was already written or withdrawn.
	if ( !this->mTicket.IsHeld ()) return;
	try {
		this->mBytes.Save ( this->mFilename.c_str (), std::move ( this->mTicket ));
	}
	catch ( const std::bad_alloc& ) {
		ZLMemoryReserve::RanOut ();
		zl_printf ( "USAskedSave: '%s' was not saved: not enough memory\n", this->mFilename.c_str ());
	}
}
