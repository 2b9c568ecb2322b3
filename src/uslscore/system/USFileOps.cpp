#include "uslscore/system/USFileOps.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/ZLSaveFile.h"
#include "zlcore/ZLSaveTicket.h"
#include "zlcore/zl_file.h"

#include <cerrno>
#include <cstring>

namespace {

//----------------------------------------------------------------//
bool IsDotEntry ( const char* name ) {
	return strcmp ( name, "." ) == 0 || strcmp ( name, ".." ) == 0;
}

//----------------------------------------------------------------//
// Every byte must reach the destination, written as a save is (ZLSaveFile):
// a short write or a failed read leaves the destination as it was. The
// source is a regular file of bounded size: a named pipe would wait for a
// writer and a device could fill the disk, so either is refused before the
// destination is touched.
bool CopyFile ( const char* source, const char* destination ) {

	ZLFile* in = zl_fopen_regular ( source, "rb" );
	if ( !in ) return false;
	ZLSaveFile out;
	bool result = out.Open ( destination );

	char buffer [ 4096 ];
	while ( result ) {
		size_t count = zl_fread ( buffer, 1, sizeof ( buffer ), in );
		if ( !count ) break;
		result = out.Write ( buffer, count ) == count;
	}
	bool read = !zl_ferror ( in );
	if ( !read ) {
		zl_printf ( "USFileOps: cannot copy '%s': it could not be read\n", source );
	}
	zl_fclose ( in );
	return out.Finish ( result && read, false );
}

//----------------------------------------------------------------//
// Copies each entry of the source folder except "." and "..". Both paths are
// absolute folder paths: the working folder stays, since another thread may
// be opening relative paths meanwhile.
bool CopyEntries ( const std::string& source, const std::string& destination ) {

	ZLDIR* dir = zl_dir_open_path ( source.c_str ());
	bool result = true;
	while ( result && zl_dir_read_entry ( dir )) {
		const char* name = zl_dir_entry_name ( dir );
		if ( IsDotEntry ( name )) continue;
		result = USFileOps::Copy (( source + name ).c_str (), ( destination + name ).c_str ());
	}
	zl_dir_close ( dir );
	return result;
}

//----------------------------------------------------------------//
// Whether the folder path lies in the other or is it (both absolute, with
// their closing '/'): a folder copied there would take in its own copy, over
// and over.
bool IsInFolder ( const std::string& path, const std::string& folder ) {
	return path.compare ( 0, folder.size (), folder ) == 0;
}

//----------------------------------------------------------------//
// Whether something is at the path, read after the path remap when remap is set.
bool StatIfExists ( const char* path, bool remap, ZLSTAT& filestat ) {

	std::string remapped;
	if ( remap && ZLFileSystem::Get ().RemapPath ( path, remapped )) path = remapped.c_str ();
	return USFileOps::GetFileStat ( path, filestat ) && filestat.mExists;
}

//----------------------------------------------------------------//
// Links are listed as files and removed as links: what they point at stays.
void DeleteEntries ( const std::string& folder, bool deleteFiles, bool recurse ) {

	ZLDIR* dir = zl_dir_open_path ( folder.c_str ());
	while ( zl_dir_read_entry ( dir )) {
		const char* name = zl_dir_entry_name ( dir );
		std::string path = folder + name;
		bool isDir = zl_dir_entry_is_subdir ( dir ) != 0;
		if ( !isDir && deleteFiles ) zl_remove ( path.c_str ());
		if ( isDir && recurse && !IsDotEntry ( name )) USFileOps::DeleteDirectory ( path.c_str (), deleteFiles, recurse );
	}
	zl_dir_close ( dir );
}

} // namespace

//================================================================//
// USFileOps
//================================================================//

//----------------------------------------------------------------//
bool USFileOps::AffirmPath ( const char* path ) {
	return zl_affirm_path ( path ) == 0;
}

//----------------------------------------------------------------//
bool USFileOps::CheckFileExists ( const char* path, bool remap ) {

	ZLSTAT filestat;
	return StatIfExists ( path, remap, filestat ) && !filestat.mIsDir;
}

//----------------------------------------------------------------//
// The folder is named as the loader was given it.
USFileOps::FileCheck USFileOps::CheckFileToLoad ( const char* path, bool remap ) {

	ZLSTAT filestat;
	if ( !StatIfExists ( path, remap, filestat )) return FILE_MISSING;
	if ( !filestat.mIsDir ) return FILE_FOUND;
	zl_refuse_folder ( path );
	return FILE_REFUSED;
}

//----------------------------------------------------------------//
bool USFileOps::CheckPathExists ( const char* path ) {

	ZLSTAT filestat;
	return GetFileStat ( path, filestat ) && filestat.mExists && filestat.mIsDir;
}

//----------------------------------------------------------------//
// The source is read as the saves of it asked before leave it.
bool USFileOps::Copy ( const char* source, const char* destination ) {

	ZLSaveTicket::Settle ( source, true );
	ZLSTAT filestat;
	if ( !GetFileStat ( source, filestat ) || !filestat.mExists || !destination ) return false;
	if ( !filestat.mIsDir ) return CopyFile ( source, destination );

	std::string from = GetAbsoluteDirectoryPath ( source );
	std::string target = GetAbsoluteDirectoryPath ( destination );
	if ( IsInFolder ( target, from )) {
		zl_printf ( "USFileOps: cannot copy the folder '%s' into itself, to '%s'\n", from.c_str (), target.c_str ());
		return false;
	}
	if ( !AffirmPath ( target.c_str ())) return false;
	return CopyEntries ( from, target );
}

//----------------------------------------------------------------//
// What is there is what the saves asked before leave.
bool USFileOps::DeleteDirectory ( const char* path, bool deleteFiles, bool recurse ) {

	ZLSaveTicket::Settle ( path, true );
	ZLSTAT filestat;
	if ( !GetFileStat ( path, filestat ) || !filestat.mExists || !filestat.mIsDir ) return true;
	if ( zl_rmdir ( path ) == 0 ) return true;
	if ( !deleteFiles && !recurse ) return false;

	std::string absolute = GetAbsoluteDirectoryPath ( path );
	DeleteEntries ( absolute, deleteFiles, recurse );
	return zl_rmdir ( absolute.c_str ()) == 0;
}

//----------------------------------------------------------------//
// What is there is what the saves asked before leave.
bool USFileOps::DeleteFile ( const char* path ) {

	ZLSaveTicket::Settle ( path, true );
	ZLSTAT filestat;
	if ( !GetFileStat ( path, filestat ) || !filestat.mExists || filestat.mIsDir ) return true;
	return zl_remove ( path ) == 0;
}

//----------------------------------------------------------------//
std::string USFileOps::GetAbsoluteDirectoryPath ( const char* path ) {
	return ZLFileSystem::Get ().GetAbsoluteDirPath ( path );
}

//----------------------------------------------------------------//
std::string USFileOps::GetAbsoluteFilePath ( const char* path, bool remap ) {

	std::string remapped;
	if ( remap && ZLFileSystem::Get ().RemapPath ( path, remapped )) path = remapped.c_str ();
	return ZLFileSystem::Get ().GetAbsoluteFilePath ( path );
}

//----------------------------------------------------------------//
bool USFileOps::GetFileStat ( const char* path, ZLSTAT& filestat ) {
	return zl_stat ( path, &filestat ) == 0;
}

//----------------------------------------------------------------//
std::string USFileOps::GetPathPart ( const char* path ) {
	return ZLFileSystem::Get ().GetPathPart ( path );
}

//----------------------------------------------------------------//
std::string USFileOps::GetRelativePath ( const char* path ) {
	return ZLFileSystem::Get ().GetRelativePath ( path );
}

//----------------------------------------------------------------//
std::string USFileOps::GetWorkingDirectory () {
	return ZLFileSystem::Get ().GetWorkingPath ();
}

//----------------------------------------------------------------//
bool USFileOps::MountVirtualDirectory ( const char* path, const char* archive, bool keepOthers ) {
	return ZLFileSystem::Get ().MountVirtualDirectory ( path, archive, keepOthers ) == 0;
}

//----------------------------------------------------------------//
// What is moved replaces what the destination names as a save does, asked
// after the saves of it asked before: one of them that lands later gives way.
bool USFileOps::Rename ( const char* from, const char* to ) {

	std::string target;
	if ( !from || !zl_save_target ( to, target )) return false;
	errno = 0;
	if ( ZLFileSystem::Get ().Rename ( from, target.c_str ()) == 0 ) return true;
	zl_printf ( "USFileOps: cannot rename '%s' to '%s': %s\n", from, to, errno ? strerror ( errno ) : "a path in a mounted archive" );
	return false;
}

//----------------------------------------------------------------//
bool USFileOps::SetWorkingDirectory ( const char* path ) {
	return zl_chdir ( path ) == 0;
}

//----------------------------------------------------------------//
bool USFileOps::UnmountVirtualDirectory ( const char* archive ) {
	return ZLFileSystem::Get ().UnmountVirtualDirectory ( archive ) == 0;
}
