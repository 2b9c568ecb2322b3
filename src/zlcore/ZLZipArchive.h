#ifndef ZL_ZIP_ARCHIVE_H
#define ZL_ZIP_ARCHIVE_H

#include "zlcore/zl_types.h"

#include <cstdio>
#include <string>

//================================================================//
// ZLZipArchiveHeader
//================================================================//
// The end record of a zip or "PACK" archive.
struct ZLZipArchiveHeader {

	static constexpr u32 SIGNATURE_ZIP  = 0x06054b50;
	static constexpr u32 SIGNATURE_PACK = 0x4b434150;
	static constexpr size_t SIZE        = 22;
	// The record and the longest comment its 16-bit length can give: no end
	// record lies further from the end of the file.
	static constexpr long   SEARCH_SPAN = ( long )SIZE + 0xffff;

	u32     mSignature;
	u16     mDiskNumber;
	u16     mStartDisk;
	u16     mTotalDiskEntries;
	u16     mTotalEntries;
	u32     mCDSize;
	u32     mCDAddr;
	u16     mCommentLength;

	// Answers the signature found, or 0 when the file holds no end record.
	u32     FindAndRead     ( FILE* file );
};

//================================================================//
// ZLZipFileHeader
//================================================================//
// A central-directory file header.
struct ZLZipFileHeader {

	static constexpr u32 SIGNATURE      = 0x02014b50;
	static constexpr u32 SIGNATURE_ALT  = 0x02010304;
	static constexpr size_t SIZE        = 46;

	u32     mSignature;
	u16     mVersionMadeBy;
	u16     mVersionNeeded;
	u16     mFlag;
	u16     mCompression;
	u16     mLastModTime;
	u16     mLastModDate;
	u32     mCrc32;
	u32     mCompressedSize;
	u32     mUncompressedSize;
	u16     mNameLength;
	u16     mExtraFieldLength;
	u16     mCommentLength;
	u16     mDiskNumber;
	u16     mInternalAttributes;
	u32     mExternalAttributes;
	u32     mFileHeaderAddr;

	// 0, or -1 when the record cannot be read or its signature is wrong.
	int     Read            ( FILE* file );
};

//================================================================//
// ZLZipEntryHeader
//================================================================//
// A local file header, just before an entry's name and data.
struct ZLZipEntryHeader {

	static constexpr u32 SIGNATURE      = 0x04034b50;
	static constexpr u32 SIGNATURE_ALT  = 0x04030201;
	static constexpr size_t SIZE        = 30;

	u32     mSignature;
	u16     mVersionNeeded;
	u16     mFlag;
	u16     mCompression;
	u16     mLastModTime;
	u16     mLastModDate;
	u32     mCrc32;
	u32     mCompressedSize;
	u32     mUncompressedSize;
	u16     mNameLength;
	u16     mExtraFieldLength;

	// 0, or -1 when the record cannot be read or its signature is wrong.
	int     Read            ( FILE* file );
};

//================================================================//
// ZLZipFileEntry
//================================================================//
struct ZLZipFileEntry {

	std::string         mName;
	u32                 mFileHeaderAddr = 0;
	u32                 mCrc32 = 0;
	u16                 mCompression = 0;
	u32                 mCompressedSize = 0;
	u32                 mUncompressedSize = 0;
	ZLZipFileEntry*     mNext = nullptr;
};

//================================================================//
// ZLZipDirEntry
//================================================================//
// One directory of an archive; children and files are kept newest first.
struct ZLZipDirEntry {

	std::string         mName;      // one component followed by '/'; empty for the root
	ZLZipDirEntry*      mNext = nullptr;
	ZLZipDirEntry*      mChildDirs = nullptr;
	ZLZipFileEntry*     mChildFiles = nullptr;

	ZLZipDirEntry*      AffirmSubDir    ( const char* name, size_t length );
};

//================================================================//
// ZLZipArchive
//================================================================//
// The central directory of one zip or "PACK" archive, read once into a tree
// whose names match without regard to letter case.
class ZLZipArchive {
private:

	std::string         mFilename;
	ZLZipDirEntry*      mRoot;
	bool                mIsPack;

	//----------------------------------------------------------------//
	void                AddEntry        ( const ZLZipFileHeader& header, const char* name );
	int                 ReadEntries     ( FILE* file, const ZLZipArchiveHeader& header );

public:

	// The name key of "PACK" entries whose local header offset has a low byte
	// below 0x80; every writer of such archives uses the same byte.
	static constexpr u8     PACK_NAME_KEY = 0x5a;

	//----------------------------------------------------------------//
	ZLZipDirEntry*      FindDir         ( const char* path );
	ZLZipFileEntry*     FindFile        ( const char* path );
	const std::string&  GetFilename     () const    { return this->mFilename; }
	ZLZipDirEntry*      GetRoot         () const    { return this->mRoot; }
	bool                IsPack          () const    { return this->mIsPack; }
	int                 Open            ( const char* filename );

	//----------------------------------------------------------------//
	ZLZipArchive ();
	~ZLZipArchive ();

	ZLZipArchive ( const ZLZipArchive& ) = delete;
	ZLZipArchive& operator = ( const ZLZipArchive& ) = delete;
};

#endif
