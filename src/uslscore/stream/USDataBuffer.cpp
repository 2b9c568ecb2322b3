/*
 * Holds a block of bytes under a mutex and loads, saves, salts or recodes it as a whole. Encode
 * and Decode run the bytes through a stream codec into a memory stream and swap the result in only
 * when it is complete; the base64 and deflate methods just choose and set up the codec. Lock hands
 * out the raw array, which stays put until Unlock because the methods that replace it take the
 * same mutex. The default salt key is shared by all buffers and is atomic, so it needs no lock.
 */
#include "uslscore/stream/USDataBuffer.h"
#include "uslscore/stream/USBase64Reader.h"
#include "uslscore/stream/USBase64Writer.h"
#include "uslscore/stream/USByteStream.h"
#include "uslscore/stream/USDeflateReader.h"
#include "uslscore/stream/USDeflateWriter.h"
#include "uslscore/stream/USFileStream.h"
#include "uslscore/stream/USMemStream.h"
#include "zlcore/zl_file.h"

#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

std::atomic < u32 > sDefaultSaltKey { USDataBuffer::DEFAULT_SALT_KEY };

// The stream's contents as a new array; false when they could not all be read.
bool TakeContents ( USMemStream& stream, USDataBuffer::Bytes& bytes ) {
	u32 length = stream.GetLength ();
	// An empty result is a success and leaves bytes untouched, so callers pass a fresh array.
	if ( !length ) return true;
	bytes.Resize ( length );
	// Writing left the cursor at the end of the stream.
	stream.Seek ( 0, SEEK_SET );
	return stream.ReadBytes ( bytes.Data (), length ) == length;
}

} // namespace

//================================================================//
// USDataBuffer::Bytes
//================================================================//

//----------------------------------------------------------------//
bool USDataBuffer::Bytes::Allocate ( u32 size ) {
	// Clearing first means a failed allocation leaves an empty array rather than the old bytes.
	this->Clear ();
	if ( !size ) return true;
	this->mData = new ( std::nothrow ) u8 [ size ];
	this->mSize = this->mData ? size : 0;
	return this->mData != nullptr;
}

//----------------------------------------------------------------//
void USDataBuffer::Bytes::Forget () {
	// The array is not freed here, so someone else must already hold the pointer.
	this->mData = nullptr;
	this->mSize = 0;
}

//----------------------------------------------------------------//
// The old bytes leave with the other array.
void USDataBuffer::Bytes::Swap ( Bytes& other ) {
	std::swap ( this->mData, other.mData );
	std::swap ( this->mSize, other.mSize );
}

//================================================================//
// USDataBuffer
//================================================================//

//----------------------------------------------------------------//
USDataBuffer::~USDataBuffer () {
	// Waits for a thread that still holds the lock before the bytes go.
	USScopedLock lock ( this->mMutex );
	this->mBytes.Clear ();
}

//----------------------------------------------------------------//
bool USDataBuffer::Base64Decode () {
	USBase64Reader reader;
	return this->Decode ( reader );
}

//----------------------------------------------------------------//
bool USDataBuffer::Base64Encode () {
	USBase64Writer writer;
	return this->Encode ( writer );
}

//----------------------------------------------------------------//
void USDataBuffer::Clear () {
	USScopedLock lock ( this->mMutex );
	this->mBytes.Clear ();
}

//----------------------------------------------------------------//
bool USDataBuffer::Decode ( USStreamReader& reader ) {

	// Held through the whole decoding, because the input stream reads straight from this buffer's
	// array.
	USScopedLock lock ( this->mMutex );

	USByteStream input;
	input.SetBuffer ( this->mBytes.Data (), this->mBytes.Size (), this->mBytes.Size ());
	if ( !reader.Open ( &input )) return false;

	USMemStream output;
	output.WriteStream ( reader );
	// Output that merely stopped early looks like a normal end, so the reader has to be asked
	// whether it met bad input.
	bool failed = reader.HasFailed ();
	// The reader belongs to the caller and would otherwise keep pointing at the local input stream
	// after it is gone.
	reader.Close ();

	USDataBuffer::Bytes decoded;
	if ( failed || !TakeContents ( output, decoded )) return false;
	this->mBytes.Swap ( decoded );
	return true;
}

//----------------------------------------------------------------//
bool USDataBuffer::Deflate ( int level, int windowBits ) {
	USDeflateWriter writer;
	writer.SetCompressionLevel ( level );
	writer.SetWindowBits ( windowBits );
	return this->Encode ( writer );
}

//----------------------------------------------------------------//
void USDataBuffer::Detach () {
	// The caller must have the pointer from Lock before this call, since afterwards the buffer no
	// longer knows the array.
	USScopedLock lock ( this->mMutex );
	this->mBytes.Forget ();
}

//----------------------------------------------------------------//
bool USDataBuffer::Encode ( USStreamWriter& writer ) {

	USScopedLock lock ( this->mMutex );

	USMemStream output;
	if ( !writer.Open ( &output )) return false;
	u32 size = this->mBytes.Size ();
	u32 written = size ? writer.WriteBytes ( this->mBytes.Data (), size ) : 0;
	// Has to come before the checks below: closing may write the last of the output, such as a
	// padded base64 group, and that write can fail too.
	writer.Close ();

	USDataBuffer::Bytes encoded;
	if ( written != size || writer.HasFailed () || !TakeContents ( output, encoded )) return false;
	this->mBytes.Swap ( encoded );
	return true;
}

//----------------------------------------------------------------//
u32 USDataBuffer::GetDefaultSaltKey () {
	return sDefaultSaltKey.load ();
}

//----------------------------------------------------------------//
bool USDataBuffer::Inflate ( int windowBits ) {
	USDeflateReader reader;
	// Set before Decode, which opens the reader and so starts zlib with this value. It must suit
	// the format the data was deflated in: raw data does not inflate as zlib-wrapped data.
	reader.SetWindowBits ( windowBits );
	return this->Decode ( reader );
}

//----------------------------------------------------------------//
bool USDataBuffer::Load ( const char* filename ) {

	USFileStream file;
	if ( !file.OpenRead ( filename )) return false;

	// A file larger than the memory the process can take is refused, on any
	// thread: an exception would end the program from a task thread.
	u32 length = file.GetLength ();
	USDataBuffer::Bytes loaded;
	if ( !loaded.Allocate ( length )) {
		zl_printf ( "USDataBuffer: cannot hold '%s': its %u bytes do not fit in memory\n", filename, length );
		return false;
	}
	// A short read returns before the swap, so the old bytes stay.
	if ( length && file.ReadBytes ( loaded.Data (), length ) != length ) return false;

	// Taken only now, so other threads can use the old bytes during the slow file read. The
	// replaced array is freed after the lock is released, because loaded was declared before it.
	USScopedLock lock ( this->mMutex );
	this->mBytes.Swap ( loaded );
	return true;
}

//----------------------------------------------------------------//
void USDataBuffer::Lock ( void** bytes, u32* size ) {
	// The mutex stays held on return, and each call needs its own Unlock. Either out pointer may
	// be null.
	this->mMutex.Lock ();
	if ( bytes ) *bytes = this->mBytes.Data ();
	if ( size ) *size = this->mBytes.Size ();
}

//----------------------------------------------------------------//
void USDataBuffer::Reserve ( u32 size ) {
	USScopedLock lock ( this->mMutex );
	// The old contents are dropped, not carried into the new array; a size of 0 just empties the
	// buffer.
	this->mBytes.Clear ();
	if ( size ) this->mBytes.Resize ( size );
}

//----------------------------------------------------------------//
void USDataBuffer::Salt () {
	// Undoing this salt needs the same default key, so changing the key in between leaves the
	// bytes scrambled.
	this->Salt ( GetDefaultSaltKey ());
}

//----------------------------------------------------------------//
void USDataBuffer::Salt ( u32 key ) {
	USScopedLock lock ( this->mMutex );
	u8* bytes = this->mBytes.Data ();
	u32 words = this->mBytes.Size () / 4;
	// Salting twice with one key restores the bytes. Working byte by byte gives the same result on
	// any machine: key 0x04030201 XORs the four bytes of a word with 1, 2, 3 and 4 in turn.
	for ( u32 i = 0; i < words; ++i ) {
		u8* word = bytes + i * 4;
		for ( u32 b = 0; b < 4; ++b ) {
			word [ b ] ^= ( u8 )( key >> ( 8 * b ));
		}
	}
}

//----------------------------------------------------------------//
// A save of a file (USFileStream::OpenSave) that reaches the disk before it
// replaces the target. Two saves of one name at once each write a file of
// their own; the later asked is the one that stays.
bool USDataBuffer::Save ( const char* filename, ZLSaveTicket ticket ) {

	if ( !filename ) return false;
	// Held until the file is closed, so the bytes cannot change halfway through the save; other
	// users of the buffer wait for the disk.
	USScopedLock lock ( this->mMutex );

	USFileStream file;
	if ( !file.OpenSave ( filename, std::move ( ticket ))) return false;
	u32 size = this->mBytes.Size ();
	bool written = !size || file.WriteBytes ( this->mBytes.Data (), size ) == size;
	// A short write is passed on instead of returning early, so the save is closed in both cases.
	return file.CloseSave ( written, true );
}

//----------------------------------------------------------------//
void USDataBuffer::SetBytes ( const void* bytes, u32 size ) {
	USScopedLock lock ( this->mMutex );
	// The source must not lie in this buffer's own array, which is cleared before the copy. A null
	// source with a size leaves the buffer empty.
	this->mBytes.Clear ();
	if ( size && bytes ) {
		this->mBytes.Resize ( size );
		memcpy ( this->mBytes.Data (), bytes, size );
	}
}

//----------------------------------------------------------------//
void USDataBuffer::SetDefaultSaltKey ( u32 key ) {
	sDefaultSaltKey.store ( key );
}

//----------------------------------------------------------------//
void USDataBuffer::Unlock () {
	this->mMutex.Unlock ();
}
