#include "uslscore/stream/USDataIOTask.h"
#include "uslscore/stream/USDataBuffer.h"
#include "uslscore/profile/USProfilerScope.h"
#include "zlcore/zl_file.h"

#include <utility>

//================================================================//
// USDataIOTask
//================================================================//

//----------------------------------------------------------------//
void USDataIOTask::Begin ( const char* filename, USDataBuffer& buffer, u32 state, ZLSaveTicket* ticket ) {

	if ( this->mState != IDLE ) return;
	this->mFilename = filename ? filename : "";
	if ( ticket ) {
		this->mTicket = std::move ( *ticket );
	}
	this->mBuffer = &buffer;
	this->mState = state;
	this->Start ();
}

//----------------------------------------------------------------//
// The result is not kept: the owner sees it in the buffer's bytes.
void USDataIOTask::Execute () {

	static const USHashedString sZone ( "USDataIOTask::Execute" );
	USProfilerScope scope ( sZone );

	if ( this->mState == LOAD ) {
		this->mBuffer->Load ( this->mFilename.c_str ());
	}
	else if ( this->mState == SAVE ) {
		this->mBuffer->Save ( this->mFilename.c_str (), std::move ( this->mTicket ));
	}
	this->mState = IDLE;
}

//----------------------------------------------------------------//
// The save gives its place back: the saves asked after it land as ever.
void USDataIOTask::Fail ( const char* cause ) {

	if ( this->mState != IDLE ) {
		zl_printf ( "USDataIOTask: '%s' was not %s: %s\n", this->mFilename.c_str (), this->mState == SAVE ? "saved" : "loaded", cause );
	}
	this->mTicket.Release ();
	this->mState = IDLE;
}

//----------------------------------------------------------------//
void USDataIOTask::SaveData ( const char* filename, USDataBuffer& buffer, ZLSaveTicket&& ticket ) {
	this->Begin ( filename, buffer, SAVE, &ticket );
}
