#ifndef AUDIO_KIT_OBJECT_H
#define AUDIO_KIT_OBJECT_H

#include "kgeext-fmod-designer/kit/AudioKit.h"

#include <cmath>
#include <string>

// What the kit's own files share: the arena every kit object is made in, the
// fault check each operation opens with, and whole-file reads through the
// file callbacks.
namespace audiokit {

// Null when the arena (or the engine allocator before there is one) has no room.
void*           ArenaAlloc              ( size_t size );
void            ArenaFree               ( void* block );
// Called on the allocating thread whenever ArenaAlloc fails.
void            SetArenaFailureHook     ( void ( *hook )());

// RESULT_OK unless a test asked this operation to fail. Safe on any thread.
Result          CheckFault              ( const char* operation );

// Keeps where and why the calling thread's last malformed file broke, for
// ErrorString, and answers RESULT_FILE_MALFORMED.
Result          MalformedJson           ( int line, int column, const char* reason );

// Hands one line to the message handler.
void            Report                  ( const char* format, ... ) __attribute__ (( format ( printf, 1, 2 )));

const DriverDesc*   GetOutputDriver     ( int index );
int                 GetNumOutputDrivers ();
const RecordDriverDesc* GetRecordDriver ( int index );
int                 GetNumRecordDrivers ();

// Stores a value through an out pointer the caller must give.
template < typename TYPE >
Result Answer ( TYPE* out, const TYPE& value ) {
	if ( !out ) return RESULT_INVALID_PARAM;
	*out = value;
	return RESULT_OK;
}

// Volumes and occlusions are held to 0 ... 1; NaN counts as silence.
inline float ClampUnit ( float value ) {
	return std::isnan ( value ) ? 0.0f : ( value < 0.0f ? 0.0f : ( value > 1.0f ? 1.0f : value ));
}

// A missing vector counts as finite: the caller leaves that value alone.
inline bool IsFinite ( const Vector* vector ) {
	return !vector || ( std::isfinite ( vector->x ) && std::isfinite ( vector->y ) && std::isfinite ( vector->z ));
}

//================================================================//
// KitThread
//================================================================//
// A thread of the kit's own (the device's, the streams'): it is stopped when
// the process exits, before the engine's exit handlers take down the files
// and libraries it may still be using, even where the kit itself is never
// released. Stop must be safe to call twice.
class KitThread {
public:

	//----------------------------------------------------------------//
	virtual void    Stop            () = 0;
	// The owner's constructor and destructor bracket its thread's life.
	void            Watch           ();
	void            Unwatch         ();
	virtual         ~KitThread      () = default;
};

//================================================================//
// PlayClock
//================================================================//
// A playback position: it runs with the kit's clock from its start and
// stands still while paused.
struct PlayClock {
	u64     mStartMs = 0;
	u64     mPausedAtMs = 0;
	bool    mPaused = false;

	//----------------------------------------------------------------//
	u64 ElapsedMs () const {
		u64 now = mPaused ? mPausedAtMs : NowMs ();
		return now > mStartMs ? now - mStartMs : 0;
	}

	//----------------------------------------------------------------//
	void Seek ( u64 positionMs ) {
		mStartMs = ( mPaused ? mPausedAtMs : NowMs ()) - positionMs;
	}

	//----------------------------------------------------------------//
	void SetPaused ( bool paused ) {
		if ( paused == mPaused ) return;
		u64 now = NowMs ();
		if ( paused ) {
			mPausedAtMs = now;
		}
		else {
			mStartMs += now - mPausedAtMs;
		}
		mPaused = paused;
	}

	//----------------------------------------------------------------//
	void Start ( u64 nowMs ) {
		mStartMs = nowMs;
		mPausedAtMs = nowMs;
		mPaused = false;
	}
};

//================================================================//
// KitObject
//================================================================//
// Base of the kit's objects: they are made in the arena, and a failed
// allocation leaves a null pointer instead of throwing.
class KitObject {
public:
	static void*    operator new        ( size_t size ) noexcept { return ArenaAlloc ( size ); }
	static void     operator delete     ( void* block ) noexcept { ArenaFree ( block ); }
	virtual         ~KitObject          () = default;
};

//================================================================//
// FileAccess
//================================================================//
struct FileAccess {
	FileOpenCallback    mOpen = nullptr;
	FileCloseCallback   mClose = nullptr;
	FileReadCallback    mRead = nullptr;
	FileSeekCallback    mSeek = nullptr;
	int                 mBlockSize = 2048;

	// The callbacks, or the C runtime's files when none are installed.
	const FileAccess&   Effective       () const;
	// Reads a whole file block by block: RESULT_FILE_NOT_FOUND when it can't be
	// opened, RESULT_FILE_DAMAGED when it ends before its reported size.
	Result              ReadAll         ( const std::string& name, std::string& bytes ) const;
};

} // namespace audiokit

#endif
