#ifndef ZL_ZIP_STREAM_H
#define ZL_ZIP_STREAM_H

#include "zlcore/ZLZipArchive.h"
#include "zlcore/zl_types.h"

#include <cstdio>
#include <zlib.h>

//================================================================//
// ZLZipStream
//================================================================//
// Reads the bytes of one archive entry. Stored entries are read straight from
// the archive file; small deflated entries are inflated whole when opened;
// larger ones are inflated on demand into two cached blocks. A stream keeps its
// own copy of the entry and its own file handle, so it outlives an unmount.
class ZLZipStream {
public:

	static constexpr u32 BLOCK_SIZE         = 2048;
	static constexpr u32 INPUT_BUFFER_SIZE  = 4096;
	static constexpr u32 MAX_WHOLE_SIZE     = 8192;
	static constexpr u32 UNGET_STACK_SIZE   = 32;

private:

	struct CacheBlock {
		s32     mBlockID;
		u32     mBase;
		u32     mSize;
		u8*     mData;
	};

	FILE*               mFile;
	ZLZipFileEntry      mEntry;
	u32                 mBaseAddr;
	u32                 mCompressedCursor;
	u32                 mUncompressedCursor;
	z_stream            mStream;
	bool                mIsDeflated;
	bool                mStreamReady;
	bool                mStreamDone;
	bool                mFullyLoaded;
	void*               mBuffer;
	size_t              mBufferSize;
	u8*                 mData;
	u32                 mInputBufferSize;
	CacheBlock          mBlocks [ 2 ];
	s32                 mPrevBlockID;
	u8                  mUngetStack [ UNGET_STACK_SIZE ];
	u32                 mUngetStackTop;

	//----------------------------------------------------------------//
	void        AffirmBlock         ( s32 blockID );
	bool        FullyLoad           ();
	u32         Inflate             ( u8* out );
	bool        InitBuffers         ();
	bool        OpenEntry           ( const ZLZipArchive& archive, const ZLZipFileEntry& entry );
	void        ResetZipStream      ();

	ZLZipStream ();

public:

	//----------------------------------------------------------------//
	static ZLZipStream*     Open    ( ZLZipArchive* archive, const char* path );

	void        Close               ();
	s32         GetLastInflatedBlock () const   { return this->mPrevBlockID; }
	u32         GetSize             () const;
	bool        IsAtEnd             () const;
	bool        IsFullyLoaded       () const    { return this->mFullyLoaded; }
	size_t      Read                ( void* buffer, size_t size );
	int         Seek                ( long offset, int whence );
	u32         Tell                () const    { return this->mUncompressedCursor; }
	int         UnGetChar           ( u8 c );

	~ZLZipStream ();

	ZLZipStream ( const ZLZipStream& ) = delete;
	ZLZipStream& operator = ( const ZLZipStream& ) = delete;
};

#endif
