/*
 * Gives file-like reading of one archive entry: Open finds the entry, and Read, Seek and UnGetChar
 * work on a cursor counted in uncompressed bytes. OpenEntry picks one of three ways: stored
 * entries are read directly from the file, small deflated ones are inflated whole into memory, and
 * larger ones are inflated block by block through a two-slot cache. In the last case Read asks
 * AffirmBlock for a block, which calls Inflate forward, or ResetZipStream first when the block
 * lies behind. The calls share the cursor and the file position, so one stream must not be used by
 * two threads at once.
 */
#include "zlcore/ZLZipStream.h"
#include "zlcore/ZLZipArchive.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_mem.h"

#include <algorithm>
#include <cstring>

namespace {

//----------------------------------------------------------------//
bool Fail ( const ZLZipArchive& archive, const ZLZipFileEntry& entry, const char* reason ) {
	// Always false, so that callers can write "condition || Fail ( ... )" and report only when the
	// condition does not hold.
	zl_printf ( "ZLZipStream: cannot open '%s' in '%s': %s\n", entry.mName.c_str (), archive.GetFilename ().c_str (), reason );
	return false;
}

} // namespace

//================================================================//
// ZLZipStream
//================================================================//

//----------------------------------------------------------------//
void ZLZipStream::AffirmBlock ( s32 blockID ) {

	// Even blocks live in slot 0 and odd ones in slot 1, so the slots hold the last two blocks
	// inflated and a step back of one block costs nothing.
	CacheBlock& target = this->mBlocks [ blockID % 2 ];
	if ( target.mBlockID == blockID ) return;

	target.mBlockID = blockID;
	target.mBase = ( u32 )blockID * BLOCK_SIZE;
	target.mSize = 0;

	// Inflation only runs forward. With blocks 4 and 5 cached, asking for 3 restarts the stream
	// and inflates 0 to 3, leaving 2 and 3 cached; far backward seeks in a large entry are
	// therefore slow.
	if ( this->mPrevBlockID > blockID ) {
		this->ResetZipStream ();
	}

	// Blocks passed on the way land in their own slot, so the neighbour of the
	// block asked for stays cached.
	while ( this->mPrevBlockID < blockID ) {
		s32 next = this->mPrevBlockID + 1;
		CacheBlock& block = this->mBlocks [ next % 2 ];
		block.mBlockID = next;
		block.mBase = ( u32 )next * BLOCK_SIZE;
		// May be less than a block, or 0 after the data has ended; the short size is cached and
		// tells Read where to stop.
		block.mSize = this->Inflate ( block.mData );
		this->mPrevBlockID = next;
	}
}

//----------------------------------------------------------------//
void ZLZipStream::Close () {

	if ( this->mFile ) {
		fclose ( this->mFile );
		this->mFile = nullptr;
	}
	// inflateEnd may only follow a successful inflateInit2, which this flag records.
	if ( this->mStreamReady ) {
		inflateEnd ( &this->mStream );
		this->mStreamReady = false;
	}
	zl_free ( this->mBuffer );
	this->mBuffer = nullptr;
	this->mBufferSize = 0;
	// mData points into the buffer just freed.
	this->mData = nullptr;
}

//----------------------------------------------------------------//
// Small entries are inflated at once and the archive file let go. The
// inflation must end exactly at the entry's size; anything else is corrupt.
bool ZLZipStream::FullyLoad () {

	u32 size = this->GetSize ();

	// One spare byte shows data that runs longer than the entry claims.
	this->mBufferSize = ( size_t )size + 1;
	this->mBuffer = zl_malloc ( this->mBufferSize );
	// On the early failures the file and the buffer are left to the destructor, which runs when
	// Open deletes the stream.
	if ( !this->mBuffer ) return false;

	z_stream stream;
	memset ( &stream, 0, sizeof ( stream ));
	// Negative window bits mean raw deflate: zip entries carry no zlib header or checksum.
	if ( inflateInit2 ( &stream, -MAX_WBITS ) != Z_OK ) return false;

	u8 input [ INPUT_BUFFER_SIZE ];
	u32 remaining = this->mEntry.mCompressedSize;
	stream.next_out = ( Bytef* )this->mBuffer;
	stream.avail_out = ( uInt )this->mBufferSize;

	int result = Z_OK;
	while ( result == Z_OK ) {
		if ( stream.avail_in == 0 ) {
			// Bounded by the compressed size, so the input never runs into the next entry. If it
			// is used up before the deflate stream ends, result is still Z_OK and the entry counts
			// as corrupt.
			u32 count = std::min ( remaining, INPUT_BUFFER_SIZE );
			if ( !count || fread ( input, 1, count, this->mFile ) != count ) break;
			remaining -= count;
			stream.next_in = input;
			stream.avail_in = count;
		}
		result = inflate ( &stream, Z_NO_FLUSH );
	}
	// For a size of 100 the buffer has 101 bytes: data running too long brings total_out to 101,
	// and data ending early leaves it below 100.
	bool complete = ( result == Z_STREAM_END ) && ( stream.total_out == size );
	inflateEnd ( &stream );

	fclose ( this->mFile );
	this->mFile = nullptr;

	// Here mData is the whole inflated entry; in a stream set up by InitBuffers it is the
	// compressed input buffer.
	this->mData = ( u8* )this->mBuffer;
	this->mFullyLoaded = complete;
	return complete;
}

//----------------------------------------------------------------//
u32 ZLZipStream::GetSize () const {
	return this->mEntry.mUncompressedSize;
}

//----------------------------------------------------------------//
// Produces up to one block of the entry's data; stops early at the end of the
// data or the input, or when the data is corrupt, after which nothing more is
// produced until the stream is restarted.
u32 ZLZipStream::Inflate ( u8* out ) {

	if ( !this->mStreamReady || this->mStreamDone ) return 0;

	// Input left over from the previous block stays in mStream, so this call carries on where the
	// last one stopped.
	this->mStream.next_out = out;
	this->mStream.avail_out = BLOCK_SIZE;

	while ( this->mStream.avail_out ) {
		if ( this->mStream.avail_in == 0 ) {
			u32 count = std::min ( this->mInputBufferSize, this->mEntry.mCompressedSize - this->mCompressedCursor );
			if ( count ) count = ( u32 )fread ( this->mData, 1, count, this->mFile );
			if ( !count ) break;
			// Counts bytes taken from the file, not bytes inflate has used up.
			this->mCompressedCursor += count;
			this->mStream.next_in = this->mData;
			this->mStream.avail_in = count;
		}
		// The normal end, Z_STREAM_END, comes here as well as errors; what was produced before it
		// still counts in the answer.
		if ( inflate ( &this->mStream, Z_SYNC_FLUSH ) != Z_OK ) {
			this->mStreamDone = true;
			break;
		}
	}
	return BLOCK_SIZE - this->mStream.avail_out;
}

//----------------------------------------------------------------//
// One allocation holds the input buffer and the two cache blocks.
bool ZLZipStream::InitBuffers () {

	this->mInputBufferSize = std::min ( this->mEntry.mCompressedSize, INPUT_BUFFER_SIZE );
	// Laid out as input, block 0, block 1. A small entry needs no more input space than its
	// compressed size.
	this->mBufferSize = ( size_t )this->mInputBufferSize + 2 * BLOCK_SIZE;
	this->mBuffer = zl_malloc ( this->mBufferSize );
	if ( !this->mBuffer ) return false;

	this->mData = ( u8* )this->mBuffer;
	for ( u32 i = 0; i < 2; ++i ) {
		// Block 0 is a real block, so -1 marks an empty slot, and mPrevBlockID at -1 makes block 0
		// the next to inflate.
		this->mBlocks [ i ].mBlockID = -1;
		this->mBlocks [ i ].mBase = 0;
		this->mBlocks [ i ].mSize = 0;
		this->mBlocks [ i ].mData = this->mData + this->mInputBufferSize + i * BLOCK_SIZE;
	}
	this->mPrevBlockID = -1;

	memset ( &this->mStream, 0, sizeof ( this->mStream ));
	this->mStreamReady = inflateInit2 ( &this->mStream, -MAX_WBITS ) == Z_OK;
	return this->mStreamReady;
}

//----------------------------------------------------------------//
bool ZLZipStream::IsAtEnd () const {
	// Judged by the size the archive declares. When corrupt data makes Read stop short, this stays
	// false, so a reading loop must also heed Read's count.
	return this->mUncompressedCursor >= this->GetSize ();
}

//----------------------------------------------------------------//
ZLZipStream* ZLZipStream::Open ( ZLZipArchive* archive, const char* path ) {

	// The caller owns the stream and deletes it. A missing entry gives null without a message,
	// while an entry that is found but cannot be opened is reported.
	if ( !archive ) return nullptr;
	ZLZipFileEntry* entry = archive->FindFile ( path );
	if ( !entry ) return nullptr;

	ZLZipStream* stream = new ZLZipStream ();
	if ( !stream->OpenEntry ( *archive, *entry )) {
		delete stream;
		return nullptr;
	}
	return stream;
}

//----------------------------------------------------------------//
bool ZLZipStream::OpenEntry ( const ZLZipArchive& archive, const ZLZipFileEntry& entry ) {

	// A copy, so that later reads need no node of the archive's tree.
	this->mEntry = entry;
	this->mEntry.mNext = nullptr;

	// Every stream has its own handle, so streams may be read on different
	// threads. The archive file may have been replaced since it was mounted.
	std::string refusal;
	this->mFile = zl_fopen_regular_stream ( archive.GetFilename ().c_str (), "rb", refusal );
	if ( !this->mFile ) return Fail ( archive, entry, refusal.empty () ? "the archive file cannot be opened" : refusal.c_str ());

	ZLZipEntryHeader header;
	if ( fseek ( this->mFile, ( long )entry.mFileHeaderAddr, SEEK_SET ) != 0 || header.Read ( this->mFile ) != 0 ) {
		return Fail ( archive, entry, "bad local header" );
	}

	// The lengths come from the local header, since its extra field may differ from the central
	// one. With the header at 100, a name of 9 and no extra field, data starts at 139. The sum is
	// 64-bit so that large offsets cannot wrap past the check below.
	u64 dataStart = ( u64 )entry.mFileHeaderAddr + ZLZipEntryHeader::SIZE + header.mNameLength + header.mExtraFieldLength;
	if ( fseek ( this->mFile, 0, SEEK_END ) != 0 ) return Fail ( archive, entry, "the archive file cannot be read" );
	u64 fileSize = ( u64 )ftell ( this->mFile );
	if ( dataStart + entry.mCompressedSize > fileSize ) return Fail ( archive, entry, "data past the end of the archive" );

	this->mBaseAddr = ( u32 )dataStart;
	// The size check moved the file to its end; stored reads and inflation both expect it at the
	// first data byte.
	if ( fseek ( this->mFile, ( long )dataStart, SEEK_SET ) != 0 ) return Fail ( archive, entry, "the archive file cannot be read" );

	// The method decides, not the sizes: deflate can make small data exactly
	// as long as it was.
	if ( entry.mCompression == 0 ) {
		return ( entry.mCompressedSize == entry.mUncompressedSize ) || Fail ( archive, entry, "stored entry whose sizes differ" );
	}

	this->mIsDeflated = true;
	if ( entry.mUncompressedSize <= MAX_WHOLE_SIZE ) {
		return this->FullyLoad () || Fail ( archive, entry, "corrupt compressed data" );
	}
	return this->InitBuffers () || Fail ( archive, entry, "no inflate state" );
}

//----------------------------------------------------------------//
size_t ZLZipStream::Read ( void* buffer, size_t size ) {

	u32 cursor = this->mUncompressedCursor;
	// Reads are cut at the declared size: at cursor 90 of 100, a request for 20 gives 10.
	size_t left = this->GetSize () > cursor ? this->GetSize () - cursor : 0;
	size = std::min ( size, left );
	if ( !size ) return 0;

	u8* out = ( u8* )buffer;

	// For stored entries the file position always goes with the cursor, so no seek is needed here.
	if ( !this->mIsDeflated ) {
		size_t count = fread ( out, 1, size, this->mFile );
		this->mUncompressedCursor += ( u32 )count;
		return count;
	}

	size_t done = 0;
	// Pushed bytes come first, the latest first. UnGetChar moved the cursor back for each, so it
	// advances again here: after a push at 10 the cursor is 9, and reading 3 gives the pushed
	// byte, then bytes 10 and 11.
	for ( ; done < size && this->mUngetStackTop; ++done, ++cursor ) {
		out [ done ] = this->mUngetStack [ --this->mUngetStackTop ];
	}

	if ( this->mFullyLoaded ) {
		memcpy ( out + done, this->mData + cursor, size - done );
		cursor += ( u32 )( size - done );
		done = size;
	}

	while ( done < size ) {
		s32 blockID = ( s32 )( cursor / BLOCK_SIZE );
		this->AffirmBlock ( blockID );
		const CacheBlock& block = this->mBlocks [ blockID % 2 ];

		// A read may span blocks: starting 10 bytes into block 1, it takes at most BLOCK_SIZE - 10
		// bytes there, then goes on at offset 0 of block 2.
		u32 offset = cursor - block.mBase;
		if ( offset >= block.mSize ) break;
		size_t count = std::min (( size_t )( block.mSize - offset ), size - done );
		memcpy ( out + done, block.mData + offset, count );
		done += count;
		cursor += ( u32 )count;
	}

	this->mUncompressedCursor = cursor;
	return done;
}

//----------------------------------------------------------------//
void ZLZipStream::ResetZipStream () {

	// Ended before the memset, which would otherwise wipe the pointer to zlib's state and leak it.
	// The memset also drops unread input that belongs to the old position.
	if ( this->mStreamReady ) inflateEnd ( &this->mStream );
	memset ( &this->mStream, 0, sizeof ( this->mStream ));

	this->mCompressedCursor = 0;
	this->mPrevBlockID = -1;
	this->mStreamDone = false;
	// If either step fails, Inflate produces nothing and Close does not end a stream that was
	// never set up.
	this->mStreamReady = fseek ( this->mFile, ( long )this->mBaseAddr, SEEK_SET ) == 0
		&& inflateInit2 ( &this->mStream, -MAX_WBITS ) == Z_OK;
}

//----------------------------------------------------------------//
int ZLZipStream::Seek ( long offset, int whence ) {

	s64 target = 0;
	switch ( whence ) {
		case SEEK_SET:  target = offset; break;
		case SEEK_CUR:  target = ( s64 )this->mUncompressedCursor + offset; break;
		case SEEK_END:  target = ( s64 )this->GetSize () + offset; break;
		// An unknown whence goes to the start.
		default:        target = 0; break;
	}
	// The end itself is allowed, and a refused seek changes nothing.
	if ( target < 0 || target > ( s64 )this->GetSize ()) return -1;

	// Only stored entries move the file. For deflated ones the cursor alone changes, and the next
	// Read does the inflating.
	if ( !this->mIsDeflated && fseek ( this->mFile, ( long )( this->mBaseAddr + target ), SEEK_SET ) != 0 ) return -1;

	this->mUncompressedCursor = ( u32 )target;
	// Pushed bytes belong to the old position.
	this->mUngetStackTop = 0;
	return 0;
}

//----------------------------------------------------------------//
// Stored entries step back in the file and read its byte again; others keep
// up to UNGET_STACK_SIZE pushed bytes.
int ZLZipStream::UnGetChar ( u8 c ) {

	if ( this->mUncompressedCursor == 0 ) return -1;

	// The byte given is ignored here: the next Read returns what the file holds.
	if ( !this->mIsDeflated ) {
		this->mUncompressedCursor--;
		return fseek ( this->mFile, -1, SEEK_CUR ) == 0 ? 0 : -1;
	}

	if ( this->mUngetStackTop >= UNGET_STACK_SIZE ) return -1;
	this->mUncompressedCursor--;
	this->mUngetStack [ this->mUngetStackTop++ ] = c;
	return 0;
}

//----------------------------------------------------------------//
ZLZipStream::ZLZipStream () :
	mFile ( nullptr ),
	mBaseAddr ( 0 ),
	mCompressedCursor ( 0 ),
	mUncompressedCursor ( 0 ),
	mIsDeflated ( false ),
	mStreamReady ( false ),
	mStreamDone ( false ),
	mFullyLoaded ( false ),
	mBuffer ( nullptr ),
	mBufferSize ( 0 ),
	mData ( nullptr ),
	mInputBufferSize ( 0 ),
	mPrevBlockID ( -1 ),
	mUngetStackTop ( 0 ) {

	memset ( &this->mStream, 0, sizeof ( this->mStream ));
	// This leaves block numbers at 0, not the empty mark; InitBuffers sets -1 before the cache is
	// used.
	memset ( this->mBlocks, 0, sizeof ( this->mBlocks ));
}

//----------------------------------------------------------------//
ZLZipStream::~ZLZipStream () {
	// Also cleans up after an OpenEntry that failed halfway, which is why its error paths free
	// nothing.
	this->Close ();
}
