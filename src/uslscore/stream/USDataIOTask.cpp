/*
 * Runs one load or one save on a task thread. LoadData and SaveData record the work and start the
 * task; Execute carries it out, or Fail reports why it was not done. The state chooses the work,
 * and both endings set it back to idle so that the task can be started again.
 */
#include "uslscore/stream/USDataIOTask.h"
#include "uslscore/stream/USDataBuffer.h"
#include "uslscore/profile/USProfilerScope.h"
#include "zlcore/zl_file.h"

//================================================================//
// USDataIOTask
//================================================================//

//----------------------------------------------------------------//
// The result is not kept: the owner sees it in the buffer's bytes.
void USDataIOTask::Execute () {

	static const USHashedString sZone ( "USDataIOTask::Execute" );
	USProfilerScope scope ( sZone );

	if ( this->mState == LOAD ) {
		this->mBuffer->Load ( this->mFilename.c_str ());
	}
	else if ( this->mState == SAVE ) {
		this->mSave->Write ();
	}
	this->mState = IDLE;
}

//----------------------------------------------------------------//
// The save gives its place back: the saves asked after it land as ever.
void USDataIOTask::Fail ( const char* cause ) {

	if ( this->mState == LOAD ) {
		zl_printf ( "USDataIOTask: '%s' was not loaded: %s\n", this->mFilename.c_str (), cause );
	}
	else if (( this->mState == SAVE ) && this->mSave->Withdraw ()) {
		zl_printf ( "USDataIOTask: '%s' was not saved: %s\n", this->mSave->GetFilename ().c_str (), cause );
	}
	this->mState = IDLE;
}

//----------------------------------------------------------------//
void USDataIOTask::LoadData ( const char* filename, USDataBuffer& buffer ) {

	if ( this->mState != IDLE ) return;
	this->mFilename = filename ? filename : "";
	this->mBuffer = &buffer;
	// Set after the name is copied, so a throwing copy leaves the task idle, and before Start,
	// since Execute reads these fields on another thread.
	this->mState = LOAD;
	this->Start ();
}

//----------------------------------------------------------------//
void USDataIOTask::SaveData ( const std::shared_ptr < USAskedSave >& save ) {

	if ( this->mState != IDLE ) return;
	this->mSave = save;
	this->mState = SAVE;
	this->Start ();
}
