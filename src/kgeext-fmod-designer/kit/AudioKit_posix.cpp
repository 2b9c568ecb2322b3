/*
 * Holds services the rest of the kit shares: a memory arena, a clock, a message handler, faults
 * set on purpose, the lists of output and record drivers, a list of running threads, and file
 * reading through callbacks. The state sits in statics, and the public functions forward to them.
 * FailNext arms a fault that CheckFault later hands out, as MemoryInitialize does before it sets
 * up the pool. FileAccess falls back to the C runtime functions here when it has no open callback.
 */
#include "kgeext-fmod-designer/kit/AudioKitObject.h"

#include "uslscore/system/USClock.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_mem.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace audiokit {

namespace {

//----------------------------------------------------------------//
u64 EngineClockMs () {
	// Fractions of a millisecond are cut off: 1.2345 seconds become 1234.
	return ( u64 )( USClock::GetSeconds () * 1000.0 );
}

ClockFunc sClock = EngineClockMs;

// What ErrorString says of RESULT_FILE_MALFORMED: each thread's last one.
thread_local char sMalformed [ 256 ] = "The file is not well-formed JSON.";

//================================================================//
// Arena
//================================================================//
// First fit over a free list kept in address order, so freed neighbours merge.
// Without a pool, blocks come from the engine allocator with the same header.
class Arena {

	struct Block {
		size_t      mSize;      // header included
		Block*      mNext;      // free blocks only
	};

	static constexpr size_t ALIGN = 16;
	// Rounded up to 16 so that the memory after the header keeps the block's alignment.
	static constexpr size_t HEADER = ( sizeof ( Block ) + ALIGN - 1 ) & ~( ALIGN - 1 );

	// Taken by the public methods; the private ones count on their caller to hold it.
	std::mutex  mMutex;
	u8*         mPool = nullptr;
	size_t      mLength = 0;
	Block*      mFree = nullptr;
	// Bytes handed out, headers and rounding included. While it is above zero, Init and Detach
	// refuse.
	size_t      mCurrent = 0;
	size_t      mPeak = 0;
	void        ( *mFailureHook )() = nullptr;

	//----------------------------------------------------------------//
	bool InPool ( const void* block ) const {
		return mPool && ( block >= mPool ) && ( block < mPool + mLength );
	}

	//----------------------------------------------------------------//
	Block* TakeFromPool ( size_t size ) {
		// link is the address of whichever pointer leads to the current block, mFree or a
		// predecessor's mNext, so the head of the list needs no special case.
		for ( Block** link = &mFree; *link; link = &( *link )->mNext ) {
			Block* block = *link;
			if ( block->mSize < size ) continue;
			// The block is split only if the rest can hold a header and 16 bytes more. With a
			// 16-byte header, taking 64 bytes from a free block of 128 leaves one of 64, which
			// takes the old block's place in the list and so keeps the address order.
			if ( block->mSize - size >= HEADER + ALIGN ) {
				Block* rest = ( Block* )(( u8* )block + size );
				rest->mSize = block->mSize - size;
				rest->mNext = block->mNext;
				block->mSize = size;
				*link = rest;
			}
			else {
				*link = block->mNext;
			}
			return block;
		}
		return nullptr;
	}

	//----------------------------------------------------------------//
	void ReturnToPool ( Block* block ) {
		Block** link = &mFree;
		while ( *link && ( *link < block )) link = &( *link )->mNext;
		block->mNext = *link;
		*link = block;
		// The merge with the next block goes first, so that block->mSize already covers both if
		// the previous block then takes it over. A block of 64 at offset 128 touches a free one at
		// 192 and grows by its size.
		if ( block->mNext && (( u8* )block + block->mSize == ( u8* )block->mNext )) {
			block->mSize += block->mNext->mSize;
			block->mNext = block->mNext->mNext;
		}
		if ( link != &mFree ) {
			// link is here the mNext field inside the previous free block, so stepping back by the
			// field's offset gives that block.
			Block* previous = ( Block* )(( u8* )link - offsetof ( Block, mNext ));
			if (( u8* )previous + previous->mSize == ( u8* )block ) {
				previous->mSize += block->mSize;
				previous->mNext = block->mNext;
			}
		}
	}

public:

	//----------------------------------------------------------------//
	void* Alloc ( size_t bytes ) {
		// Bounds the request so that the rounding below can't wrap. Such a request returns null
		// without a call to the failure hook.
		if ( bytes > (( size_t )1 << 40 )) return nullptr;
		// With a 16-byte header, a request of 20 bytes takes 16 + 32 = 48. A request of 0 still
		// takes a header and gets a pointer of its own.
		size_t size = HEADER + (( bytes + ALIGN - 1 ) & ~( ALIGN - 1 ));
		Block* block = nullptr;
		void ( *hook )() = nullptr;
		{
			std::lock_guard < std::mutex > lock ( mMutex );
			block = mPool ? TakeFromPool ( size ) : ( Block* )zl_malloc ( size );
			if ( block ) {
				block->mSize = size;
				mCurrent += size;
				if ( mCurrent > mPeak ) mPeak = mCurrent;
			}
			else {
				// The hook is only copied under the lock and runs after it is released, so it can
				// use the arena itself without a deadlock.
				hook = mFailureHook;
			}
		}
		if ( !block ) {
			if ( hook ) hook ();
			return nullptr;
		}
		return ( u8* )block + HEADER;
	}

	//----------------------------------------------------------------//
	void Free ( void* pointer ) {
		if ( !pointer ) return;
		// The header sits right before the memory Alloc gave out, so only pointers from Alloc may
		// come here.
		Block* block = ( Block* )(( u8* )pointer - HEADER );
		std::lock_guard < std::mutex > lock ( mMutex );
		mCurrent -= block->mSize;
		// Init and Detach refuse while blocks are out, so the address still tells which allocator
		// a block came from.
		if ( InPool ( block )) {
			ReturnToPool ( block );
		}
		else {
			zl_free ( block );
		}
	}

	//----------------------------------------------------------------//
	Result Init ( void* pool, size_t length ) {
		std::lock_guard < std::mutex > lock ( mMutex );
		if ( mCurrent > 0 ) return RESULT_INITIALIZED;
		if ( !pool || ( length < HEADER * 2 )) return RESULT_INVALID_PARAM;
		// The start moves up to a multiple of 16 and the length is cut down to one. A pool of 1000
		// bytes that begins 8 bytes past such a multiple loses 8 at the front, and the first free
		// block gets 992.
		u8* start = ( u8* )((( uintptr_t )pool + ALIGN - 1 ) & ~( uintptr_t )( ALIGN - 1 ));
		mPool = ( u8* )pool;
		mLength = length;
		mFree = ( Block* )start;
		mFree->mSize = ( length - ( size_t )( start - mPool )) & ~( ALIGN - 1 );
		mFree->mNext = nullptr;
		mPeak = 0;
		return RESULT_OK;
	}

	//----------------------------------------------------------------//
	Result Detach () {
		std::lock_guard < std::mutex > lock ( mMutex );
		if ( mCurrent > 0 ) return RESULT_INITIALIZED;
		mPool = nullptr;
		mLength = 0;
		mFree = nullptr;
		return RESULT_OK;
	}

	//----------------------------------------------------------------//
	void Stats ( int* current, int* peak ) {
		std::lock_guard < std::mutex > lock ( mMutex );
		if ( current ) *current = ( int )mCurrent;
		if ( peak ) *peak = ( int )mPeak;
	}

	//----------------------------------------------------------------//
	void SetFailureHook ( void ( *hook )()) {
		std::lock_guard < std::mutex > lock ( mMutex );
		mFailureHook = hook;
	}
};

Arena& TheArena () {
	static Arena arena;
	return arena;
}

//================================================================//
// Faults and drivers
//================================================================//
struct Fault {
	Result      mResult;
	// Calls still to fail; CheckFault counts it down and drops the entry once it reaches zero.
	int         mTimes;
};

// Never destroyed: the device thread may still ask while the process exits.
std::mutex& FaultMutex () {
	static std::mutex* mutex = new std::mutex ();
	return *mutex;
}

std::map < std::string, Fault >& Faults () {
	static std::map < std::string, Fault >* faults = new std::map < std::string, Fault >();
	return *faults;
}

//----------------------------------------------------------------//
// The running threads; never destroyed, as the exit handler reads them.
std::mutex& ThreadMutex () {
	static std::mutex* mutex = new std::mutex ();
	return *mutex;
}

std::vector < KitThread* >& Threads () {
	static std::vector < KitThread* >* threads = new std::vector < KitThread* >();
	return *threads;
}

//----------------------------------------------------------------//
void StopThreadsAtExit () {
	std::lock_guard < std::mutex > lock ( ThreadMutex ());
	// The lock keeps threads from joining or leaving the list while it is walked, so Watch and
	// Unwatch on other threads wait until the last one is stopped.
	for ( KitThread* thread : Threads ()) {
		thread->Stop ();
	}
}

//----------------------------------------------------------------//
void PrintMessage ( const char* message ) {
	fprintf ( stderr, "%s\n", message );
}

// Atomic, so that the handler can be swapped while another thread is in Report.
std::atomic < MessageHandler > sMessageHandler { PrintMessage };

const DriverDesc DEFAULT_DRIVER = { "Null Output", 48000, 0, SPEAKERMODE_STEREO, true };

const RecordDriverDesc DEFAULT_RECORD_DRIVER = { "Test Tone Input", 48000, 750.0f, 0.5f };

std::vector < RecordDriverDesc >& RecordDrivers () {
	static std::vector < RecordDriverDesc > drivers ( 1, DEFAULT_RECORD_DRIVER );
	return drivers;
}

//----------------------------------------------------------------//
std::vector < DriverDesc >& Drivers () {
	static std::vector < DriverDesc > drivers ( 1, DEFAULT_DRIVER );
	return drivers;
}

//================================================================//
// Files of the C runtime, for a kit without callbacks
//================================================================//
// Only a regular file whose size the callbacks can carry opens: a folder, a
// named pipe or a device does not.
Result StdOpen ( const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData ) {
	std::string refusal;
	FILE* file = zl_fopen_regular_stream ( name, "rb", refusal );
	// The reason goes to the message handler only; the caller just learns that the file was not
	// found.
	if ( !refusal.empty ()) Report ( "AudioKit: cannot open '%s': %s", name, refusal.c_str ());
	if ( !file ) return RESULT_FILE_NOT_FOUND;
	fseek ( file, 0, SEEK_END );
	long size = ftell ( file );
	fseek ( file, 0, SEEK_SET );
	*fileSize = ( unsigned int )size;
	*handle = file;
	*userData = nullptr;
	return RESULT_OK;
}

Result StdClose ( void* handle, void* userData ) {
	fclose (( FILE* )handle );
	return RESULT_OK;
}

Result StdRead ( void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData ) {
	*bytesRead = ( unsigned int )fread ( buffer, 1, sizeBytes, ( FILE* )handle );
	// A short read counts as damage, also at the end of the file, so callers must not ask for more
	// than is left. *bytesRead still tells how much arrived.
	return ( *bytesRead == sizeBytes ) ? RESULT_OK : RESULT_FILE_DAMAGED;
}

Result StdSeek ( void* handle, unsigned int position, void* userData ) {
	return fseek (( FILE* )handle, ( long )position, SEEK_SET ) == 0 ? RESULT_OK : RESULT_FILE_DAMAGED;
}

} // namespace

//================================================================//
// audiokit
//================================================================//

const ReverbProperties REVERB_OFF = {
	0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 831,
};

//----------------------------------------------------------------//
const char* ErrorString ( Result result ) {
	switch ( result ) {
		case RESULT_OK:                 return "No errors.";
		case RESULT_BAD_HANDLE:         return "An invalid object handle was used.";
		case RESULT_FILE_DAMAGED:       return "Error loading file: the file is damaged or ends too early.";
		case RESULT_FILE_NOT_FOUND:     return "File not found.";
		case RESULT_FORMAT:             return "Unsupported file or audio format.";
		case RESULT_INITIALIZED:        return "Already initialized.";
		case RESULT_INVALID_PARAM:      return "An invalid parameter was passed to this function.";
		case RESULT_MEMORY:             return "Not enough memory or resources.";
		case RESULT_OUTPUT_FORMAT:      return "The output device does not support the requested speaker mode.";
		case RESULT_NOT_FOUND:          return "The requested object could not be found.";
		case RESULT_NOT_READY:          return "The sound is still opening.";
		case RESULT_UNINITIALIZED:      return "The system was not initialized.";
		case RESULT_EVENT_FAILED:       return "The event could not be played.";
		case RESULT_INFO_ONLY:          return "The event was fetched for information only and can't be played.";
		case RESULT_UNSUPPORTED:        return "The operation is not supported.";
		// The text belongs to the calling thread and changes with its next MalformedJson, so it
		// must be fetched on the thread that failed.
		case RESULT_FILE_MALFORMED:     return sMalformed;
		default:                        return "Unknown error.";
	}
}

//----------------------------------------------------------------//
Result MalformedJson ( int line, int column, const char* reason ) {
	snprintf ( sMalformed, sizeof ( sMalformed ), "The file is not well-formed JSON: line %d, column %d: %s.", line, column, reason );
	return RESULT_FILE_MALFORMED;
}

//----------------------------------------------------------------//
u64 NowMs () {
	return sClock ();
}

//----------------------------------------------------------------//
void SetClock ( ClockFunc clock ) {
	sClock = clock ? clock : EngineClockMs;
}

//----------------------------------------------------------------//
Result MemoryInitialize ( void* pool, size_t length ) {
	// A fault armed under this name is returned before the arena is touched, which leaves any
	// earlier pool as it was.
	Result result = CheckFault ( "Memory::initialize" );
	return result != RESULT_OK ? result : TheArena ().Init ( pool, length );
}

//----------------------------------------------------------------//
Result MemoryGetStats ( int* current, int* peak ) {
	TheArena ().Stats ( current, peak );
	return RESULT_OK;
}

//----------------------------------------------------------------//
void* ArenaAlloc ( size_t size ) {
	return TheArena ().Alloc ( size );
}

//----------------------------------------------------------------//
void ArenaFree ( void* block ) {
	TheArena ().Free ( block );
}

//----------------------------------------------------------------//
Result MemoryRelease () {
	return TheArena ().Detach ();
}

//----------------------------------------------------------------//
void SetArenaFailureHook ( void ( *hook )()) {
	TheArena ().SetFailureHook ( hook );
}

//----------------------------------------------------------------//
void SetMessageHandler ( MessageHandler handler ) {
	// Null puts the stderr printer back, so Report has a handler to call at any time.
	sMessageHandler = handler ? handler : PrintMessage;
}

//----------------------------------------------------------------//
void Report ( const char* format, ... ) {
	char message [ 1024 ];
	va_list args;
	va_start ( args, format );
	vsnprintf ( message, sizeof ( message ), format, args );
	va_end ( args );
	sMessageHandler.load ()( message );
}

//----------------------------------------------------------------//
void FailNext ( const char* operation, Result result, int times ) {
	std::lock_guard < std::mutex > lock ( FaultMutex ());
	// Arming an operation again replaces its earlier result and count.
	Faults ()[ operation ] = { result, times };
}

//----------------------------------------------------------------//
void ClearFaults () {
	std::lock_guard < std::mutex > lock ( FaultMutex ());
	Faults ().clear ();
}

//----------------------------------------------------------------//
Result CheckFault ( const char* operation ) {
	std::lock_guard < std::mutex > lock ( FaultMutex ());
	auto it = Faults ().find ( operation );
	if ( it == Faults ().end ()) return RESULT_OK;
	Result result = it->second.mResult;
	// With a count of 2 the next two calls fail and the third finds no entry. The count goes down
	// before the test, so 0 or a negative count still fails once.
	if ( --it->second.mTimes <= 0 ) Faults ().erase ( it );
	return result;
}

//----------------------------------------------------------------//
void SetOutputDrivers ( const DriverDesc* drivers, int count ) {
	// The list takes copies of the entries. A count of 0 leaves it empty, and GetOutputDriver then
	// returns null for any index.
	Drivers ().assign ( drivers, drivers + count );
}

//----------------------------------------------------------------//
void ResetOutputDrivers () {
	Drivers ().assign ( 1, DEFAULT_DRIVER );
}

//----------------------------------------------------------------//
void SetRecordDrivers ( const RecordDriverDesc* drivers, int count ) {
	RecordDrivers ().assign ( drivers, drivers + count );
}

//----------------------------------------------------------------//
void ResetRecordDrivers () {
	RecordDrivers ().assign ( 1, DEFAULT_RECORD_DRIVER );
}

//----------------------------------------------------------------//
const RecordDriverDesc* GetRecordDriver ( int index ) {
	// The pointer leads into the list itself, so it holds only until SetRecordDrivers or
	// ResetRecordDrivers changes the list.
	return ( index >= 0 && index < GetNumRecordDrivers ()) ? &RecordDrivers ()[ index ] : nullptr;
}

//----------------------------------------------------------------//
int GetNumRecordDrivers () {
	return ( int )RecordDrivers ().size ();
}

//----------------------------------------------------------------//
const DriverDesc* GetOutputDriver ( int index ) {
	return ( index >= 0 && index < GetNumOutputDrivers ()) ? &Drivers ()[ index ] : nullptr;
}

//----------------------------------------------------------------//
int GetNumOutputDrivers () {
	return ( int )Drivers ().size ();
}

//================================================================//
// KitThread
//================================================================//

//----------------------------------------------------------------//
void KitThread::Unwatch () {
	std::lock_guard < std::mutex > lock ( ThreadMutex ());
	std::vector < KitThread* >& threads = Threads ();
	// A thread that isn't in the list changes nothing. Once it is taken out, the exit handler no
	// longer touches the object, so this must happen before the object is destroyed.
	threads.erase ( std::remove ( threads.begin (), threads.end (), this ), threads.end ());
}

//----------------------------------------------------------------//
// The exit handler goes in with the first thread: after the engine's, so it
// runs before them.
void KitThread::Watch () {
	static std::once_flag installed;
	// Handlers given to atexit run in reverse order, and call_once keeps threads that start
	// together from installing this one twice.
	std::call_once ( installed, [] { atexit ( StopThreadsAtExit ); });
	std::lock_guard < std::mutex > lock ( ThreadMutex ());
	Threads ().push_back ( this );
}

//================================================================//
// FileAccess
//================================================================//

//----------------------------------------------------------------//
const FileAccess& FileAccess::Effective () const {
	static FileAccess standard;
	// The open callback alone decides: if it is set, the object's other callbacks are used too and
	// must be set with it.
	if ( mOpen ) return *this;
	standard.mOpen = StdOpen;
	standard.mClose = StdClose;
	standard.mRead = StdRead;
	standard.mSeek = StdSeek;
	return standard;
}

//----------------------------------------------------------------//
Result FileAccess::ReadAll ( const std::string& name, std::string& bytes ) const {

	const FileAccess& access = this->Effective ();
	unsigned int size = 0;
	void* handle = nullptr;
	void* userData = nullptr;
	if ( access.mOpen ( name.c_str (), 0, &size, &handle, &userData ) != RESULT_OK ) return RESULT_FILE_NOT_FOUND;

	Result result = RESULT_OK;
	bytes.assign ( size, '\0' );
	unsigned int block = access.mBlockSize > 0 ? ( unsigned int )access.mBlockSize : 2048;
	// With a block of 2048, a file of 5000 bytes is read as 2048, 2048 and 904. An empty file
	// needs no read and succeeds.
	for ( unsigned int done = 0; ( done < size ) && ( result == RESULT_OK ); ) {
		unsigned int want = size - done < block ? size - done : block;
		unsigned int got = 0;
		result = access.mRead ( handle, &bytes [ done ], want, &got, userData );
		// A callback that reports success but gives too few bytes ends the loop here; one that
		// kept giving 0 would otherwise hold it forever.
		if (( result == RESULT_OK ) && ( got != want )) result = RESULT_FILE_DAMAGED;
		done += got;
	}
	// Reached after a failed read too, so a handle once opened gets closed.
	access.mClose ( handle, userData );
	// The read callback's own code is dropped: after a successful open the caller sees either
	// success or damage. On damage, bytes keeps its full size though not all of it was read.
	return result == RESULT_OK ? RESULT_OK : RESULT_FILE_DAMAGED;
}

} // namespace audiokit
