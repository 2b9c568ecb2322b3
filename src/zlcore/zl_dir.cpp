/*
 * Forwards the C path calls to the ZLFileSystem singleton, and adds a stat and a directory listing
 * that cover both mounted archives and real folders. A listing picks its source once, in
 * zl_dir_open_path: the archive's tree when the directory lies in a mount, otherwise the mounts
 * found under the directory followed by the real entries. zl_dir_read_entry then moves on by one
 * entry per call and leaves the name and kind in the ZLDIR, where the two accessors read them. The
 * accessors have nothing to give before the first read, and zl_dir_close ends the listing.
 */
#include "zlcore/zl_dir.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/ZLZipArchive.h"
#include "zlcore/zl_sys.h"
#include "zlcore/zl_text.h"

#include <cstring>
#include <string>

//================================================================//
// ZLDIR
//================================================================//
struct ZLDIR {

	// How far the listing of the real folder has come. Archive listings are set to REAL_DONE too,
	// so that no real folder is opened in their place.
	enum RealListing {
		REAL_NOT_STARTED,
		REAL_OPEN,
		REAL_DONE,
	};

	std::string         mDirName;
	// Set while an archive directory is being listed. This and the two cursors point into the
	// archive's own tree: the listing frees none of them, and the archive must stay loaded until
	// the reading is over.
	ZLZipDirEntry*      mZipDir = nullptr;
	ZLZipDirEntry*      mZipDirCursor = nullptr;
	ZLZipFileEntry*     mZipFileCursor = nullptr;
	// The mount to hand out next, fetched one step ahead. Null once the mounts are used up, and
	// for a directory inside an archive.
	ZLVirtualPath*      mVirtualSubDir = nullptr;
	// The entry left by the last read. Callers get a pointer into this string, so it is good only
	// until the next read or the close.
	std::string         mName;
	bool                mIsDir = false;
	bool                mHasEntry = false;
	RealListing         mRealListing = REAL_NOT_STARTED;
	// Null until a read gets as far as the real folder.
	ZLSysDir*           mHandle = nullptr;
};

namespace {

//----------------------------------------------------------------//
bool SetEntry ( ZLDIR& dir, const std::string& name, bool isDir ) {
	dir.mName = name;
	dir.mIsDir = isDir;
	dir.mHasEntry = true;
	return true;
}

//----------------------------------------------------------------//
// Children first, then files; the listing of an archive directory ends there.
bool ReadZipEntry ( ZLDIR& dir ) {

	// The cursor moves on before the entry is reported, so each call resumes where the last one
	// stopped. With child directories a/ and b/ and a file c, four calls give a/, b/, c and then
	// false.
	if ( dir.mZipDirCursor ) {
		ZLZipDirEntry* child = dir.mZipDirCursor;
		dir.mZipDirCursor = child->mNext;
		return SetEntry ( dir, child->mName, true );
	}
	if ( dir.mZipFileCursor ) {
		ZLZipFileEntry* file = dir.mZipFileCursor;
		dir.mZipFileCursor = file->mNext;
		return SetEntry ( dir, file->mName, false );
	}
	// With mZipDir cleared, later reads go to ReadRealEntry, where REAL_DONE answers false at
	// once. Without that state the real folder at the same path would be listed after the
	// archive's entries.
	dir.mZipDir = nullptr;
	dir.mRealListing = ZLDIR::REAL_DONE;
	return false;
}

//----------------------------------------------------------------//
bool ReadRealEntry ( ZLDIR& dir ) {

	if ( dir.mRealListing == ZLDIR::REAL_DONE ) return false;
	// The first read that gets past the mounts opens the handle; later reads carry on from it.
	if ( dir.mRealListing == ZLDIR::REAL_NOT_STARTED ) {
		dir.mHandle = zl_sys_dir_open ( dir.mDirName.c_str ());
		dir.mRealListing = ZLDIR::REAL_OPEN;
	}

	std::string name;
	bool isDir = false;
	if ( zl_sys_dir_next ( dir.mHandle, name, isDir )) return SetEntry ( dir, name, isDir );

	// The end is remembered, so another read after it gives false without touching the handle.
	dir.mRealListing = ZLDIR::REAL_DONE;
	return false;
}

//----------------------------------------------------------------//
// The times of an archive's items are those of the archive file.
int StatArchiveItem ( ZLVirtualPath& mount, const std::string& absolute, ZLSTAT& filestat ) {

	ZLZipArchive& archive = *mount.GetArchive ();
	const char* local = mount.GetLocalPath ( absolute.c_str ());
	ZLZipDirEntry* dir = archive.FindDir ( local );
	if ( !dir ) return -1;

	// A path ending in '/' (or empty) means the directory that was found; otherwise the last name
	// is looked up inside it. "img/a.png" gives "a.png". Without a '/', rfind gives npos, and npos
	// + 1 wraps to 0, which keeps the whole name.
	std::string name = local;
	bool ownNode = name.empty () || name.back () == '/';
	if ( !ownNode ) name = name.substr ( name.rfind ( '/' ) + 1 );

	ZLSysStat info;
	if ( zl_sys_stat ( archive.GetFilename ().c_str (), info ) != 0 ) return -1;
	filestat.mTimeChanged = info.mTimeChanged;
	filestat.mTimeModified = info.mTimeModified;
	filestat.mTimeAccessed = info.mTimeAccessed;

	if ( !ownNode ) {
		for ( ZLZipFileEntry* file = dir->mChildFiles; file; file = file->mNext ) {
			if ( !zl_same_text ( file->mName.c_str (), name.c_str ())) continue;
			filestat.mExists = 1;
			filestat.mIsDir = 0;
			filestat.mSize = file->mUncompressedSize;
			return 0;
		}
		// Directory nodes keep a final '/' in their names and files do not, so "img" is tried as a
		// file first and then as the directory "img/".
		name.push_back ( '/' );
		ZLZipDirEntry* child = dir->mChildDirs;
		while ( child && !zl_same_text ( child->mName.c_str (), name.c_str ())) child = child->mNext;
		// Nothing has that name: the result is still 0, with mExists left at 0 by zl_stat. Callers
		// have to look at mExists and not at the result alone.
		if ( !child ) return 0;
	}
	filestat.mExists = 1;
	filestat.mIsDir = 1;
	filestat.mSize = 0;
	return 0;
}

} // namespace

//================================================================//
// directories and paths
//================================================================//

//----------------------------------------------------------------//
char* zl_getcwd ( char* buffer, size_t size ) {

	if ( !buffer ) return nullptr;
	std::string path = ZLFileSystem::Get ().GetWorkingPath ();
	// The terminator needs a byte as well: a path of 10 characters takes a size of at least 11. A
	// buffer that is too small is left untouched.
	if ( path.size () >= size ) return nullptr;
	memcpy ( buffer, path.c_str (), path.size () + 1 );
	return buffer;
}

//----------------------------------------------------------------//
int zl_chdir ( const char* path ) {
	return ZLFileSystem::Get ().ChangeDirectory ( path );
}

//----------------------------------------------------------------//
int zl_affirm_path ( const char* path ) {
	return ZLFileSystem::Get ().AffirmPath ( path );
}

//----------------------------------------------------------------//
int zl_mkdir ( const char* path ) {
	return ZLFileSystem::Get ().MakeDirectory ( path );
}

//----------------------------------------------------------------//
int zl_rmdir ( const char* path ) {
	return ZLFileSystem::Get ().RemoveDirectory ( path );
}

//----------------------------------------------------------------//
int zl_remove ( const char* path ) {
	return ZLFileSystem::Get ().Remove ( path );
}

//----------------------------------------------------------------//
int zl_rename ( const char* from, const char* to ) {
	return ZLFileSystem::Get ().Rename ( from, to );
}

//----------------------------------------------------------------//
int zl_mount_virtual ( const char* path, const char* archive ) {
	return ZLFileSystem::Get ().MountVirtualDirectory ( path, archive, false );
}

//----------------------------------------------------------------//
int zl_stat ( const char* path, ZLSTAT* filestat ) {

	if ( !filestat ) return -1;
	// Cleared before anything can fail, so mExists may be read after a -1 too. The other fields
	// are not reset.
	filestat->mExists = 0;
	if ( !path ) return -1;

	ZLFileSystem& fileSystem = ZLFileSystem::Get ();
	std::string absolute = fileSystem.GetAbsoluteFilePath ( path );

	// A directory of an archive is found by its name with or without the final '/'.
	ZLVirtualPath* mount = fileSystem.FindBestVirtualPath ( absolute.c_str ());
	if ( !mount && !absolute.empty () && absolute.back () != '/' ) {
		mount = fileSystem.FindBestVirtualPath (( absolute + "/" ).c_str ());
	}
	if ( mount ) return StatArchiveItem ( *mount, absolute, *filestat );

	while ( absolute.size () > 1 && absolute.back () == '/' ) absolute.pop_back ();

	// A real path has lost its final slashes by now, down to a lone "/": "/tmp/log/" is asked
	// about as "/tmp/log".
	ZLSysStat info;
	if ( zl_sys_stat ( absolute.c_str (), info ) != 0 ) return -1;

	filestat->mExists = 1;
	filestat->mIsDir = info.mIsDir ? 1 : 0;
	filestat->mTimeChanged = info.mTimeChanged;
	filestat->mTimeModified = info.mTimeModified;
	filestat->mTimeAccessed = info.mTimeAccessed;
	filestat->mSize = ( u32 )info.mSize;
	return 0;
}

//================================================================//
// listing
//================================================================//

//----------------------------------------------------------------//
ZLDIR* zl_dir_open () {
	return zl_dir_open_path ( nullptr );
}

//----------------------------------------------------------------//
ZLDIR* zl_dir_open_path ( const char* path ) {

	ZLFileSystem& fileSystem = ZLFileSystem::Get ();
	ZLDIR* dir = new ZLDIR ();
	// Stored as a full path, so a later change of the working directory does not move a listing in
	// progress.
	dir->mDirName = path ? fileSystem.GetAbsoluteDirPath ( path ) : fileSystem.GetWorkingPath ();

	ZLVirtualPath* mount = fileSystem.FindBestVirtualPath ( dir->mDirName.c_str ());
	if ( mount ) {
		dir->mZipDir = mount->GetArchive ()->FindDir ( mount->GetLocalPath ( dir->mDirName.c_str ()));
		if ( dir->mZipDir ) {
			dir->mZipDirCursor = dir->mZipDir->mChildDirs;
			dir->mZipFileCursor = dir->mZipDir->mChildFiles;
		}
		else {
			// In a mount, but with no such directory in its archive: the caller gets an empty
			// listing, not null.
			dir->mRealListing = ZLDIR::REAL_DONE;
		}
	}
	else {
		// Null asks for the first mount under the directory; zl_dir_read_entry passes the previous
		// one to get the next.
		dir->mVirtualSubDir = fileSystem.FindNextMount ( dir->mDirName.c_str (), nullptr );
	}
	return dir;
}

//----------------------------------------------------------------//
int zl_dir_read_entry ( ZLDIR* dir ) {

	if ( !dir ) return 0;
	// The old entry is dropped first, so after the end the accessors answer null and 0 and not the
	// last entry again.
	dir->mName.clear ();
	dir->mIsDir = false;
	dir->mHasEntry = false;

	if ( dir->mZipDir ) return ReadZipEntry ( *dir ) ? 1 : 0;

	if ( dir->mVirtualSubDir ) {
		ZLVirtualPath* mount = dir->mVirtualSubDir;
		dir->mVirtualSubDir = ZLFileSystem::Get ().FindNextMount ( dir->mDirName.c_str (), mount );
		return SetEntry ( *dir, mount->GetName (), true ) ? 1 : 0;
	}
	return ReadRealEntry ( *dir ) ? 1 : 0;
}

//----------------------------------------------------------------//
const char* zl_dir_entry_name ( ZLDIR* dir ) {
	return ( dir && dir->mHasEntry ) ? dir->mName.c_str () : nullptr;
}

//----------------------------------------------------------------//
int zl_dir_entry_is_subdir ( ZLDIR* dir ) {
	return ( dir && dir->mIsDir ) ? 1 : 0;
}

//----------------------------------------------------------------//
void zl_dir_close ( ZLDIR* dir ) {

	if ( !dir ) return;
	zl_sys_dir_close ( dir->mHandle );
	delete dir;
}
