#include "zlcore/ZLFileSystem.h"
#include "zlcore/ZLAssert.h"
#include "zlcore/ZLSaveTicket.h"
#include "zlcore/ZLZipArchive.h"
#include "zlcore/zl_mutex.h"
#include "zlcore/zl_sys.h"
#include "zlcore/zl_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

//----------------------------------------------------------------//
bool IsAbsolute ( const char* path ) {
	return path [ 0 ] == '/' || path [ 0 ] == '\\' || ( path [ 0 ] && path [ 1 ] == ':' );
}

//----------------------------------------------------------------//
// The length of the part ".." cannot climb above: the root '/', or a drive
// letter with its colon and '/'.
size_t TopLength ( const std::string& path ) {
	if ( !path.empty () && path [ 0 ] == '/' ) return 1;
	if ( path.size () >= 2 && path [ 1 ] == ':' ) return ( path.size () >= 3 && path [ 2 ] == '/' ) ? 3 : 2;
	return 0;
}

} // namespace

//================================================================//
// ZLFileSystem
//================================================================//

//----------------------------------------------------------------//
// Creates every missing directory of the path, the last one included. A
// refusal sets errno as a failed mkdir would: a mount is read-only.
int ZLFileSystem::AffirmPath ( const char* path ) {

	std::string absolute = this->GetAbsoluteDirPath ( path );
	bool inMount = this->IsVirtualPath ( absolute.c_str ());
	if ( inMount || absolute.size () > MAX_AFFIRM_PATH ) {
		errno = inMount ? EROFS : ENAMETOOLONG;
		return -1;
	}

	size_t cursor = TopLength ( absolute );
	for ( size_t slash = absolute.find ( '/', cursor ); slash != std::string::npos; slash = absolute.find ( '/', slash + 1 )) {
		std::string prefix = absolute.substr ( 0, slash );
		if ( zl_sys_mkdir ( prefix.c_str ()) != 0 && errno != EEXIST ) return -1;
	}
	return 0;
}

//----------------------------------------------------------------//
// Moving into a mount leaves the operating system's current directory alone;
// moving into a real directory takes it along, so the two agree there.
int ZLFileSystem::ChangeDirectory ( const char* path ) {

	std::string absolute = this->GetAbsoluteDirPath ( path );
	int result = -1;

	ZLMutexScope lock ( this->mMutex );
	ZLVirtualPath* mount = this->FindBestVirtualPath ( absolute.c_str ());
	if ( mount ) {
		if ( mount->GetLocalPath ( absolute.c_str ())) result = 0;
	}
	else {
		result = zl_sys_chdir ( absolute.c_str ());
	}
	if ( result == 0 ) {
		this->mWorkingPath = absolute;
	}
	return result;
}

//----------------------------------------------------------------//
void ZLFileSystem::Cleanup () {

	while ( this->mVirtualPaths ) {
		ZLVirtualPath* next = this->mVirtualPaths->mNext;
		delete this->mVirtualPaths;
		this->mVirtualPaths = next;
	}
	zl_mutex_destroy ( this->mMutex );
	this->mMutex = nullptr;
}

//----------------------------------------------------------------//
// The index just after the last '/' of a that both paths share, compared
// without regard to letter case. Where b ends, a '/' of a still counts, so a
// directory path matches its own name written without the final '/'.
size_t ZLFileSystem::ComparePaths ( const char* a, const char* b ) {

	size_t common = 0;
	for ( size_t i = 0; a [ i ]; ++i ) {
		if ( !b [ i ]) {
			if ( a [ i ] == '/' ) common = i + 1;
			break;
		}
		if ( tolower (( unsigned char )a [ i ]) != tolower (( unsigned char )b [ i ])) break;
		if ( a [ i ] == '/' ) common = i + 1;
	}
	return common;
}

//----------------------------------------------------------------//
// The mount holding the item named by an absolute path: the one covering most
// of the path, the newest among equals.
ZLVirtualPath* ZLFileSystem::FindBestVirtualPath ( const char* path ) {

	if ( !path ) return nullptr;

	ZLVirtualPath* best = nullptr;
	size_t bestLength = 0;

	for ( ZLVirtualPath* mount = this->mVirtualPaths; mount; mount = mount->mNext ) {

		size_t length = ComparePaths ( mount->mPath.c_str (), path );
		if ( length != mount->mPath.size () || length <= bestLength ) continue;

		const char* local = mount->GetLocalPath ( path );
		if ( !local ) continue;
		if ( *local ) {
			bool isDir = local [ strlen ( local ) - 1 ] == '/';
			bool holds = isDir ? mount->mArchive->FindDir ( local ) != nullptr : mount->mArchive->FindFile ( local ) != nullptr;
			if ( !holds ) continue;
		}
		best = mount;
		bestLength = length;
	}
	return best;
}

//----------------------------------------------------------------//
// The first mount after the given one (or from the newest) lying below the
// directory path.
ZLVirtualPath* ZLFileSystem::FindNextMount ( const char* path, ZLVirtualPath* after ) {

	if ( !path ) return nullptr;
	size_t length = strlen ( path );
	if ( !length || path [ length - 1 ] != '/' ) return nullptr;

	for ( ZLVirtualPath* mount = after ? after->mNext : this->mVirtualPaths; mount; mount = mount->mNext ) {
		if ( mount->mPath.size () > length && zl_same_text ( mount->mPath.c_str (), path, length )) return mount;
	}
	return nullptr;
}

//----------------------------------------------------------------//
ZLFileSystem& ZLFileSystem::Get () {

	// Never destroyed: file access from other destructors at process exit
	// still finds it.
	static ZLFileSystem* instance = new ZLFileSystem ();
	return *instance;
}

//----------------------------------------------------------------//
std::string ZLFileSystem::GetAbsoluteDirPath ( const char* path ) {

	std::string absolute = this->GetAbsoluteFilePath ( path );
	if ( absolute.empty () || absolute.back () != '/' ) absolute.push_back ( '/' );
	return absolute;
}

//----------------------------------------------------------------//
std::string ZLFileSystem::GetAbsoluteFilePath ( const char* path ) {

	if ( !path ) return "/";
	if ( IsAbsolute ( path )) return NormalizePath ( path );
	return NormalizePath (( this->GetWorkingPath () + path ).c_str ());
}

//----------------------------------------------------------------//
std::string ZLFileSystem::GetPathPart ( const char* path ) {

	std::string normal = NormalizeSeparators ( path );
	size_t slash = normal.rfind ( '/' );
	return slash == std::string::npos ? std::string () : normal.substr ( 0, slash + 1 );
}

//----------------------------------------------------------------//
std::string ZLFileSystem::GetRelativePath ( const char* path ) {

	std::string absolute = this->GetAbsoluteFilePath ( path );
	std::string working = this->GetWorkingPath ();

	size_t common = ComparePaths ( working.c_str (), absolute.c_str ());
	if ( !common ) return NormalizeSeparators ( path );

	std::string relative;
	for ( size_t i = common; i < working.size (); ++i ) {
		if ( working [ i ] == '/' ) relative += "../";
	}
	return relative + absolute.substr ( std::min ( common, absolute.size ()));
}

//----------------------------------------------------------------//
std::string ZLFileSystem::GetWorkingPath () {

	ZLMutexScope lock ( this->mMutex );
	return this->mWorkingPath;
}

//----------------------------------------------------------------//
void ZLFileSystem::Init () {

	zl_mutex_destroy ( this->mMutex );
	this->mMutex = zl_mutex_create ();

	std::string path;
	bool result = zl_sys_getcwd ( path );
	KGE_ASSERT ( result );

	// Relative paths must still resolve to something absolute.
	this->mWorkingPath = NormalizeDirPath ( result ? path.c_str () : "/" );
}

//----------------------------------------------------------------//
bool ZLFileSystem::IsVirtualPath ( const char* path ) {

	if ( !path ) return false;
	size_t length = strlen ( path );

	for ( ZLVirtualPath* mount = this->mVirtualPaths; mount; mount = mount->mNext ) {
		const std::string& mountPath = mount->mPath;
		if ( length >= mountPath.size () && zl_same_text ( mountPath.c_str (), path, mountPath.size ())) return true;
		if ( length + 1 == mountPath.size () && zl_same_text ( mountPath.c_str (), path, length )) return true;
	}
	return false;
}

//----------------------------------------------------------------//
// Relative paths resolve against the engine's working path, not the process's
// current directory, which stays behind while the engine is inside a mount.
int ZLFileSystem::MakeDirectory ( const char* path ) {

	if ( !path ) return -1;
	std::string absolute = this->GetAbsoluteFilePath ( path );
	if ( this->IsVirtualPath ( absolute.c_str ())) return -1;
	return zl_sys_mkdir ( absolute.c_str ());
}

//----------------------------------------------------------------//
int ZLFileSystem::MountVirtualDirectory ( const char* path, const char* archive, bool keepOthers ) {

	if ( !path ) return -1;
	std::string absolute = this->GetAbsoluteDirPath ( path );

	if ( !keepOthers ) {
		this->RemoveMounts ( absolute, false );
	}
	if ( !archive ) return 0;

	ZLVirtualPath* mount = new ZLVirtualPath ();
	mount->SetPath ( absolute.c_str ());
	if ( mount->SetArchive ( this->GetAbsoluteFilePath ( archive ).c_str ()) != 0 ) {
		delete mount;
		return -1;
	}
	mount->mNext = this->mVirtualPaths;
	this->mVirtualPaths = mount;
	return 0;
}

//----------------------------------------------------------------//
// Takes the path as the caller gave it, before it is made absolute.
bool ZLFileSystem::RemapPath ( const char* path, std::string& out ) {
	return this->mPathRemap && path && this->mPathRemap ( path, &out );
}

//----------------------------------------------------------------//
// The saves asked before of what goes are written first: it goes after them.
int ZLFileSystem::Remove ( const char* path ) {

	if ( !path ) return -1;
	std::string absolute = this->GetAbsoluteFilePath ( path );
	if ( this->IsVirtualPath ( absolute.c_str ())) return -1;
	ZLSaveTicket::Settle ( absolute.c_str (), true );
	return remove ( absolute.c_str ()) == 0 ? 0 : -1;
}

//----------------------------------------------------------------//
// A folder that saves asked before fill is not empty.
int ZLFileSystem::RemoveDirectory ( const char* path ) {

	if ( !path ) return -1;
	std::string absolute = this->GetAbsoluteFilePath ( path );
	if ( this->IsVirtualPath ( absolute.c_str ())) return -1;
	ZLSaveTicket::Settle ( absolute.c_str (), true );
	return zl_sys_rmdir ( absolute.c_str ());
}

//----------------------------------------------------------------//
// Removes the mounts whose mount path (or, by archive, whose archive file)
// equals the key without regard to case; answers how many went.
int ZLFileSystem::RemoveMounts ( const std::string& key, bool byArchive ) {

	int removed = 0;
	for ( ZLVirtualPath** link = &this->mVirtualPaths; *link; ) {
		ZLVirtualPath* mount = *link;
		const std::string& name = byArchive ? mount->mArchive->GetFilename () : mount->mPath;
		if ( zl_same_text ( name.c_str (), key.c_str ())) {
			*link = mount->mNext;
			delete mount;
			++removed;
		}
		else {
			link = &mount->mNext;
		}
	}
	return removed;
}

//----------------------------------------------------------------//
// What is moved takes the bytes of the saves of it asked before along; the
// saves of the destination asked before give way to it.
int ZLFileSystem::Rename ( const char* from, const char* to ) {

	if ( !from || !to ) return -1;
	std::string absoluteFrom = this->GetAbsoluteFilePath ( from );
	std::string absoluteTo = this->GetAbsoluteFilePath ( to );
	if ( this->IsVirtualPath ( absoluteFrom.c_str ()) || this->IsVirtualPath ( absoluteTo.c_str ())) return -1;
	ZLSaveTicket::Settle ( absoluteFrom.c_str (), true );
	ZLSaveTicket::Settle ( absoluteTo.c_str (), false );
	return ZLSaveTicket::Replace ( absoluteFrom, ZLSaveTicket::TargetOf ( absoluteTo )) ? 0 : -1;
}

//----------------------------------------------------------------//
void ZLFileSystem::SetPathRemapCallback ( ZLPathRemapCallback callback ) {
	this->mPathRemap = callback;
}

//----------------------------------------------------------------//
int ZLFileSystem::UnmountVirtualDirectory ( const char* archive ) {

	if ( !archive ) return -1;
	return this->RemoveMounts ( this->GetAbsoluteFilePath ( archive ), true ) ? 0 : -1;
}

//----------------------------------------------------------------//
std::string ZLFileSystem::NormalizeDirPath ( const char* path ) {

	std::string normal = NormalizePath ( path );
	if ( normal.empty () || normal.back () != '/' ) normal.push_back ( '/' );
	return normal;
}

//----------------------------------------------------------------//
// Drops "." segments and lets ".." remove the segment before it, never
// climbing above the root or the drive.
std::string ZLFileSystem::NormalizePath ( const char* path ) {

	std::string source = NormalizeSeparators ( path );
	size_t top = TopLength ( source );
	std::string normal = source.substr ( 0, top );

	for ( size_t cursor = top; cursor < source.size (); ) {

		size_t end = source.find ( '/', cursor );
		if ( end == std::string::npos ) end = source.size ();
		size_t length = end - cursor;
		size_t next = end < source.size () ? end + 1 : end;

		if ( length == 1 && source [ cursor ] == '.' ) {
			cursor = next;
			continue;
		}
		if ( length == 2 && source.compare ( cursor, 2, ".." ) == 0 ) {
			if ( normal.size () > top ) {
				size_t slash = normal.rfind ( '/', normal.size () - 2 );
				normal.resize ( slash == std::string::npos || slash + 1 < top ? top : slash + 1 );
			}
			cursor = next;
			continue;
		}
		normal.append ( source, cursor, next - cursor );
		cursor = next;
	}
	return normal;
}

//----------------------------------------------------------------//
std::string ZLFileSystem::NormalizeSeparators ( const char* path ) {

	std::string normal;
	if ( !path ) return normal;

	for ( const char* c = path; *c; ++c ) {
		bool separator = *c == '/' || *c == '\\';
		if ( separator && !normal.empty () && normal.back () == '/' ) continue;
		normal.push_back ( separator ? '/' : *c );
	}
	return normal;
}

//----------------------------------------------------------------//
ZLFileSystem::ZLFileSystem () :
	mMutex ( nullptr ),
	mVirtualPaths ( nullptr ),
	mPathRemap ( nullptr ) {
}
