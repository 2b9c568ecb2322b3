/*
 * Reads the directory of a zip or "PACK" archive into a tree of directories and files, without
 * touching the entries' data. Open finds the end record near the end of the file, ReadEntries
 * walks the central directory it points to, and AddEntry hangs each name in the tree, making
 * directories as needed. FindDir and FindFile then search that tree in memory, and the file is
 * closed before Open returns. Open adds to whatever the tree holds, so each archive object is
 * meant for one Open.
 */
#include "zlcore/ZLZipArchive.h"
#include "zlcore/zl_file.h"
#include "zlcore/zl_text.h"

#include <cstring>
#include <vector>

namespace {

//----------------------------------------------------------------//
u16 ReadU16 ( const u8* bytes ) {
	// Put together byte by byte, low byte first, so the result depends neither on the host's byte
	// order nor on alignment: 0x34 0x12 gives 0x1234.
	return ( u16 )( bytes [ 0 ] | ( bytes [ 1 ] << 8 ));
}

//----------------------------------------------------------------//
u32 ReadU32 ( const u8* bytes ) {
	return ( u32 )bytes [ 0 ] | (( u32 )bytes [ 1 ] << 8 ) | (( u32 )bytes [ 2 ] << 16 ) | (( u32 )bytes [ 3 ] << 24 );
}

//----------------------------------------------------------------//
bool ReadBytes ( FILE* file, u8* bytes, size_t size ) {
	return fread ( bytes, 1, size, file ) == size;
}

//----------------------------------------------------------------//
int Fail ( const std::string& filename, const char* reason ) {
	zl_printf ( "ZLZipArchive: cannot read '%s': %s\n", filename.c_str (), reason );
	return -1;
}

//----------------------------------------------------------------//
// Names leading out of their directory would let a listing walk outside the
// tree it was asked for.
bool HasDotComponent ( const char* name ) {
	// Only whole components count: "a/../b" is caught, while "a/..b" passes because its second
	// component is three characters long.
	for ( const char* part = name; *part; ) {
		size_t length = strcspn ( part, "/" );
		if (( length == 1 && part [ 0 ] == '.' ) || ( length == 2 && part [ 0 ] == '.' && part [ 1 ] == '.' )) return true;
		part += length;
		if ( *part ) ++part;
	}
	return false;
}

} // namespace

//================================================================//
// ZLZipArchiveHeader
//================================================================//

//----------------------------------------------------------------//
// The record lies within the last SEARCH_SPAN bytes, before the archive's
// comment: search them backwards in overlapping windows, nearest the end
// first. A large file that is no archive costs no more than a small one.
u32 ZLZipArchiveHeader::FindAndRead ( FILE* file ) {

	// On success the fields are filled and the file is left just past the record; callers must
	// seek before reading anything else. A failed read or seek also answers 0.
	if ( fseek ( file, 0, SEEK_END ) != 0 ) return 0;
	long fileSize = ftell ( file );
	if ( fileSize < ( long )SIZE ) return 0;

	u8 window [ 256 ];
	long searchStart = fileSize > SEARCH_SPAN ? fileSize - SEARCH_SPAN : 0;
	long windowEnd = fileSize;
	for ( ;; ) {

		// In a file of 1000 bytes the windows are 744 to 1000, 492 to 748, 240 to 496 and 0 to
		// 244. The last one is cut at searchStart, which ends the loop below.
		long start = windowEnd - searchStart > 256 ? windowEnd - 256 : searchStart;
		size_t count = ( size_t )( windowEnd - start );
		if ( fseek ( file, start, SEEK_SET ) != 0 || !ReadBytes ( file, window, count )) return 0;

		// Backwards, so that the signature nearest the end of the file wins.
		for ( long i = ( long )count - 4; i >= 0; --i ) {
			u32 signature = ReadU32 ( window + i );
			if ( signature != SIGNATURE_ZIP && signature != SIGNATURE_PACK ) continue;
			// A signature in the last 21 bytes has no room for a whole record behind it, so the
			// search goes on.
			if ( start + i + ( long )SIZE > fileSize ) continue;

			u8 record [ SIZE ];
			// The record is read afresh from the file because it may run past the end of the
			// window.
			if ( fseek ( file, start + i, SEEK_SET ) != 0 || !ReadBytes ( file, record, SIZE )) return 0;

			this->mSignature = signature;
			this->mDiskNumber = ReadU16 ( record + 4 );
			this->mStartDisk = ReadU16 ( record + 6 );
			this->mTotalDiskEntries = ReadU16 ( record + 8 );
			this->mTotalEntries = ReadU16 ( record + 10 );
			this->mCDSize = ReadU32 ( record + 12 );
			this->mCDAddr = ReadU32 ( record + 16 );
			this->mCommentLength = ReadU16 ( record + 20 );
			return signature;
		}
		if ( start == searchStart ) return 0;
		// Four bytes of overlap keep a signature that straddles the boundary between two windows
		// whole in the next one.
		windowEnd = start + 4;
	}
}

//================================================================//
// ZLZipFileHeader
//================================================================//

//----------------------------------------------------------------//
int ZLZipFileHeader::Read ( FILE* file ) {

	// Reads the fixed 46 bytes only and leaves the file at the entry's name. ReadEntries relies on
	// this to read the name, then skip the extra field and the comment.
	u8 record [ SIZE ];
	if ( !ReadBytes ( file, record, SIZE )) return -1;

	this->mSignature = ReadU32 ( record );
	this->mVersionMadeBy = ReadU16 ( record + 4 );
	this->mVersionNeeded = ReadU16 ( record + 6 );
	this->mFlag = ReadU16 ( record + 8 );
	this->mCompression = ReadU16 ( record + 10 );
	this->mLastModTime = ReadU16 ( record + 12 );
	this->mLastModDate = ReadU16 ( record + 14 );
	this->mCrc32 = ReadU32 ( record + 16 );
	this->mCompressedSize = ReadU32 ( record + 20 );
	this->mUncompressedSize = ReadU32 ( record + 24 );
	this->mNameLength = ReadU16 ( record + 28 );
	this->mExtraFieldLength = ReadU16 ( record + 30 );
	this->mCommentLength = ReadU16 ( record + 32 );
	this->mDiskNumber = ReadU16 ( record + 34 );
	this->mInternalAttributes = ReadU16 ( record + 36 );
	this->mExternalAttributes = ReadU32 ( record + 38 );
	this->mFileHeaderAddr = ReadU32 ( record + 42 );

	return ( this->mSignature == SIGNATURE || this->mSignature == SIGNATURE_ALT ) ? 0 : -1;
}

//================================================================//
// ZLZipEntryHeader
//================================================================//

//----------------------------------------------------------------//
int ZLZipEntryHeader::Read ( FILE* file ) {

	// Leaves the file after the fixed 30 bytes. The name and extra field lengths matter most to
	// the reader of the data, since they tell where it starts.
	u8 record [ SIZE ];
	if ( !ReadBytes ( file, record, SIZE )) return -1;

	this->mSignature = ReadU32 ( record );
	this->mVersionNeeded = ReadU16 ( record + 4 );
	this->mFlag = ReadU16 ( record + 6 );
	this->mCompression = ReadU16 ( record + 8 );
	this->mLastModTime = ReadU16 ( record + 10 );
	this->mLastModDate = ReadU16 ( record + 12 );
	this->mCrc32 = ReadU32 ( record + 14 );
	this->mCompressedSize = ReadU32 ( record + 18 );
	this->mUncompressedSize = ReadU32 ( record + 22 );
	this->mNameLength = ReadU16 ( record + 26 );
	this->mExtraFieldLength = ReadU16 ( record + 28 );

	return ( this->mSignature == SIGNATURE || this->mSignature == SIGNATURE_ALT ) ? 0 : -1;
}

//================================================================//
// ZLZipDirEntry
//================================================================//

//----------------------------------------------------------------//
ZLZipDirEntry* ZLZipDirEntry::AffirmSubDir ( const char* name, size_t length ) {

	// The length takes in the trailing '/', and the name goes on beyond it, so sizes are compared
	// before the text: "img/" never matches "images/". The first spelling met is kept, so "Img/"
	// and then "img/" share one node named "Img/".
	for ( ZLZipDirEntry* child = this->mChildDirs; child; child = child->mNext ) {
		if ( child->mName.size () == length && zl_same_text ( child->mName.c_str (), name, length )) return child;
	}

	ZLZipDirEntry* child = new ZLZipDirEntry ();
	child->mName.assign ( name, length );
	child->mNext = this->mChildDirs;
	this->mChildDirs = child;
	return child;
}

//================================================================//
// ZLZipArchive
//================================================================//

//----------------------------------------------------------------//
void ZLZipArchive::AddEntry ( const ZLZipFileHeader& header, const char* name ) {

	// One leading '/' is dropped, as FindDir does, so that stored names and looked-up paths agree.
	if ( *name == '/' ) ++name;
	if ( !*name ) return;

	if ( HasDotComponent ( name )) {
		zl_printf ( "ZLZipArchive: '%s': entry '%s' skipped: '.' and '..' are not names\n", this->mFilename.c_str (), name );
		return;
	}

	ZLZipDirEntry* dir = this->mRoot;
	// "img/ui/a.png" affirms "img/", then "ui/" inside it, and leaves "a.png" as the file name.
	for ( const char* slash = strchr ( name, '/' ); slash; slash = strchr ( name, '/' )) {
		dir = dir->AffirmSubDir ( name, ( size_t )( slash - name + 1 ));
		name = slash + 1;
	}
	// A name ending in '/' is a directory's own entry: its nodes now exist, and there is no file
	// to add.
	if ( !*name ) return;

	ZLZipFileEntry* file = new ZLZipFileEntry ();
	file->mName = name;
	file->mFileHeaderAddr = header.mFileHeaderAddr;
	file->mCrc32 = header.mCrc32;
	file->mCompression = header.mCompression;
	file->mCompressedSize = header.mCompressedSize;
	file->mUncompressedSize = header.mUncompressedSize;
	// Put at the front, so when a name occurs twice the later entry is the one FindFile meets
	// first.
	file->mNext = dir->mChildFiles;
	dir->mChildFiles = file;
}

//----------------------------------------------------------------//
ZLZipDirEntry* ZLZipArchive::FindDir ( const char* path ) {

	// Only components followed by '/' are looked up and whatever comes after the last one is
	// ignored: "img/" and "img/a.png" both give the directory "img/", while "img" and "" give the
	// root. Callers can therefore pass a file's path to reach its directory.
	if ( !path ) return nullptr;
	if ( *path == '/' ) ++path;

	ZLZipDirEntry* dir = this->mRoot;
	for ( const char* slash = strchr ( path, '/' ); slash; slash = strchr ( path, '/' )) {
		size_t length = ( size_t )( slash - path + 1 );
		ZLZipDirEntry* child = dir->mChildDirs;
		while ( child && !( child->mName.size () == length && zl_same_text ( child->mName.c_str (), path, length ))) {
			child = child->mNext;
		}
		if ( !child ) return nullptr;
		dir = child;
		path = slash + 1;
	}
	return dir;
}

//----------------------------------------------------------------//
ZLZipFileEntry* ZLZipArchive::FindFile ( const char* path ) {

	// A trailing '/' names a directory, and FindDir would accept it, so it is refused here.
	if ( !path || !*path || path [ strlen ( path ) - 1 ] == '/' ) return nullptr;

	ZLZipDirEntry* dir = this->FindDir ( path );
	if ( !dir ) return nullptr;

	const char* slash = strrchr ( path, '/' );
	const char* name = slash ? slash + 1 : path;
	for ( ZLZipFileEntry* file = dir->mChildFiles; file; file = file->mNext ) {
		if ( zl_same_text ( file->mName.c_str (), name )) return file;
	}
	return nullptr;
}

//----------------------------------------------------------------//
int ZLZipArchive::Open ( const char* filename ) {

	// Kept beyond this call: streams reopen the archive by this name, and messages quote it.
	this->mFilename = filename ? filename : "";

	std::string refusal;
	FILE* file = zl_fopen_regular_stream ( filename, "rb", refusal );
	if ( !file ) return Fail ( this->mFilename, refusal.empty () ? "the file cannot be opened" : refusal.c_str ());

	ZLZipArchiveHeader header;
	u32 signature = header.FindAndRead ( file );
	int result = 0;

	if ( !signature ) {
		result = Fail ( this->mFilename, "no end record" );
	}
	else if ( header.mDiskNumber != 0 || header.mStartDisk != 0 || header.mTotalDiskEntries != header.mTotalEntries ) {
		result = Fail ( this->mFilename, "archives spanning several disks are not supported" );
	}
	else {
		// Must be set before ReadEntries, which decides by it whether names are decoded. A failure
		// there may leave part of the tree filled, so an archive whose Open failed should be
		// discarded, as ZLVirtualPath does.
		this->mIsPack = signature == ZLZipArchiveHeader::SIGNATURE_PACK;
		result = this->ReadEntries ( file, header );
	}

	fclose ( file );
	return result;
}

//----------------------------------------------------------------//
int ZLZipArchive::ReadEntries ( FILE* file, const ZLZipArchiveHeader& header ) {

	// The loop trusts the position: each pass has to end exactly at the next header, since headers
	// follow one another without an index.
	if ( fseek ( file, ( long )header.mCDAddr, SEEK_SET ) != 0 ) return Fail ( this->mFilename, "central directory past the end" );

	std::string name;
	for ( u32 i = 0; i < header.mTotalEntries; ++i ) {

		ZLZipFileHeader entry;
		if ( entry.Read ( file ) != 0 ) return Fail ( this->mFilename, "bad or missing central directory header" );

		// Sized first, because the bytes are read straight into the string, which has no
		// terminator in the file.
		name.assign ( entry.mNameLength, '\0' );
		if ( entry.mNameLength && !ReadBytes ( file, ( u8* )&name [ 0 ], entry.mNameLength )) {
			return Fail ( this->mFilename, "entry name past the end" );
		}

		if ( this->mIsPack ) {
			// The key changes from entry to entry. An offset of 0x1290 has the low byte 0x90,
			// whose top bit is set, so 0x90 is the key; 0x1234 has 0x34, so PACK_NAME_KEY is used.
			u8 low = ( u8 )( entry.mFileHeaderAddr & 0xff );
			u8 key = ( low & 0x80 ) ? low : PACK_NAME_KEY;
			// Decoded before AddEntry, which needs the real '/' characters to split the name.
			for ( char& c : name ) c = ( char )( c ^ key );
		}

		// Seeking beyond the end of a file can succeed; the next header's read then fails and
		// reports it.
		if ( fseek ( file, ( long )entry.mExtraFieldLength + entry.mCommentLength, SEEK_CUR ) != 0 ) {
			return Fail ( this->mFilename, "entry extra field past the end" );
		}
		this->AddEntry ( entry, name.c_str ());
	}
	return 0;
}

//----------------------------------------------------------------//
ZLZipArchive::ZLZipArchive () :
	mRoot ( new ZLZipDirEntry ()),
	mIsPack ( false ) {
}

//----------------------------------------------------------------//
// Freed without recursion: an archive's names may nest thousands deep.
ZLZipArchive::~ZLZipArchive () {

	// The root exists from construction on, even if Open was never called or failed, so the list
	// starts with a real node.
	std::vector < ZLZipDirEntry* > pending ( 1, this->mRoot );
	while ( !pending.empty ()) {
		ZLZipDirEntry* dir = pending.back ();
		pending.pop_back ();

		// The children are noted before their parent is deleted, as its list is the only way to
		// them.
		for ( ZLZipDirEntry* child = dir->mChildDirs; child; child = child->mNext ) pending.push_back ( child );
		for ( ZLZipFileEntry* file = dir->mChildFiles; file; ) {
			ZLZipFileEntry* next = file->mNext;
			delete file;
			file = next;
		}
		delete dir;
	}
}
