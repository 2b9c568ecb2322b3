#include "zlcore/zl_sys.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// A save's temporary name draws again when it meets a file: a stale one, or
// another save's.
constexpr int MAX_NAME_DRAWS = 100;
constexpr size_t SUFFIX_LENGTH = 6;
const char SAVING [] = ".saving-";
const char NAME_CHARS [] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

//----------------------------------------------------------------//
// Different on every call, in every thread and process (splitmix64 over the
// process, the time and a count); a clash with a file only costs a draw.
std::string RandomSuffix () {

	static std::atomic < u64 > sDraws { 0 };
	timespec now = {};
	clock_gettime ( CLOCK_REALTIME, &now );
	u64 x = (( u64 )getpid () << 40 ) ^ (( u64 )now.tv_sec << 30 ) ^ ( u64 )now.tv_nsec ^ ( sDraws.fetch_add ( 1 ) * 0x9e3779b97f4a7c15ull );
	x = ( x ^ ( x >> 30 )) * 0xbf58476d1ce4e5b9ull;
	x = ( x ^ ( x >> 27 )) * 0x94d049bb133111ebull;
	x ^= x >> 31;

	const u64 count = sizeof ( NAME_CHARS ) - 1;
	std::string suffix;
	for ( size_t i = 0; i < SUFFIX_LENGTH; ++i, x /= count ) {
		suffix.push_back ( NAME_CHARS [ x % count ]);
	}
	return suffix;
}

//----------------------------------------------------------------//
void FillStat ( const struct stat& status, ZLSysStat& info ) {
	info.mIsDir = S_ISDIR ( status.st_mode );
	info.mIsRegular = S_ISREG ( status.st_mode );
	info.mIsLink = S_ISLNK ( status.st_mode );
	info.mTimeChanged = ( s64 )status.st_ctime;
	info.mTimeModified = ( s64 )status.st_mtime;
	info.mTimeAccessed = ( s64 )status.st_atime;
	info.mSize = ( s64 )status.st_size;
}

//----------------------------------------------------------------//
// Whether the path still names the open file: a save's file removed, or
// renamed away, no longer does.
bool IsNamedBy ( int fd, const char* path ) {

	struct stat opened;
	struct stat named;
	return ( fstat ( fd, &opened ) == 0 ) && ( stat ( path, &named ) == 0 ) &&
		( opened.st_dev == named.st_dev ) && ( opened.st_ino == named.st_ino );
}

//----------------------------------------------------------------//
int LockFile ( int fd, int operation ) {
	int result;
	do {
		result = flock ( fd, operation );
	} while (( result != 0 ) && ( errno == EINTR ));
	return result;
}

//----------------------------------------------------------------//
// The length of the prefix of a name zl_sys_create_beside gives a save's
// file (its target's name part and SAVING, before a suffix RandomSuffix
// draws), or 0 for any other name.
size_t SavingPrefixLength ( const char* name ) {

	const size_t mark = sizeof ( SAVING ) - 1;
	size_t length = strlen ( name );
	if ( length < mark + SUFFIX_LENGTH ) return 0;
	size_t prefix = length - SUFFIX_LENGTH;
	bool saving = ( strncmp ( name + prefix - mark, SAVING, mark ) == 0 ) && ( strspn ( name + prefix, NAME_CHARS ) == SUFFIX_LENGTH );
	return saving ? prefix : 0;
}

//----------------------------------------------------------------//
// Removes a save's file that no save holds: a regular file that takes the
// lock at once. The lock is held while the name goes, so a save that has
// just made it and waits for its lock finds its name gone and draws another.
// True while a save still holds it: it may be left over later.
bool RemoveIfLeftover ( const std::string& path ) {

	struct stat status;
	if (( lstat ( path.c_str (), &status ) != 0 ) || !S_ISREG ( status.st_mode )) return false;
	int fd = open ( path.c_str (), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC );
	if ( fd < 0 ) return false;
	bool held = false;
	if (( fstat ( fd, &status ) == 0 ) && S_ISREG ( status.st_mode )) {
		if ( LockFile ( fd, LOCK_EX | LOCK_NB ) != 0 ) {
			held = errno == EWOULDBLOCK;
		} else if ( IsNamedBy ( fd, path.c_str ())) {
			unlink ( path.c_str ());
		}
	}
	close ( fd );
	return held;
}

//----------------------------------------------------------------//
// The saves' files in a folder, by their paths; false when the folder
// cannot be read.
bool ListSavingFiles ( const std::string& folder, std::vector < std::string >& paths ) {

	DIR* dir = opendir ( folder.c_str ());
	if ( !dir ) return false;
	while ( dirent* entry = readdir ( dir )) {
		if ( SavingPrefixLength ( entry->d_name )) paths.push_back ( folder + entry->d_name );
	}
	closedir ( dir );
	return true;
}

//================================================================//
// LeftoverSweep
//================================================================//
// The saves' files a process found in the folders it saves into, to remove
// those that no save holds any more. A folder is read once, at the process's
// first save there: a save that read it whole would cost as much as the
// folder holds. The first save of each target removes what was found of its
// name; what a save still held then is looked at again by the target's
// later saves, and goes once that save ended without it (a process killed
// while it wrote).
class LeftoverSweep {
private:

	std::mutex                                              mMutex;
	std::set < std::string >                                mReadFolders;
	std::map < std::string, std::vector < std::string >>    mFound;     // by their paths' part before the suffix

	//----------------------------------------------------------------//
	bool IsRead ( const std::string& folder ) {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		return this->mReadFolders.count ( folder ) != 0;
	}

	//----------------------------------------------------------------//
	// A folder two saves read at once is taken once.
	void Take ( const std::string& folder, const std::vector < std::string >& paths ) {
		std::lock_guard < std::mutex > lock ( this->mMutex );
		if ( !this->mReadFolders.insert ( folder ).second ) return;
		const size_t name = folder.size ();
		for ( const std::string& path : paths ) {
			this->mFound [ path.substr ( 0, name + SavingPrefixLength ( path.c_str () + name ))].push_back ( path );
		}
	}

public:

	//----------------------------------------------------------------//
	// The stem is the target's path, or its folder's with its closing '/'.
	// The folder is read without the lock, so a save elsewhere does not wait
	// for it, and again at the next save while it cannot be read.
	void Sweep ( const std::string& stem ) {

		size_t slash = stem.rfind ( '/' );
		std::string folder = slash == std::string::npos ? "./" : stem.substr ( 0, slash + 1 );
		std::string prefix = ( slash == std::string::npos ? folder + stem : stem ) + SAVING;
		std::vector < std::string > paths;
		if ( !this->IsRead ( folder ) && ListSavingFiles ( folder, paths )) this->Take ( folder, paths );

		std::lock_guard < std::mutex > lock ( this->mMutex );
		auto found = this->mFound.find ( prefix );
		if ( found == this->mFound.end ()) return;
		std::vector < std::string >& held = found->second;
		held.erase ( std::remove_if ( held.begin (), held.end (), [] ( const std::string& path ) { return !RemoveIfLeftover ( path ); }), held.end ());
		if ( held.empty ()) this->mFound.erase ( found );
	}

	//----------------------------------------------------------------//
	// Never destroyed: a save may begin while the process ends.
	static LeftoverSweep& Get () {
		static LeftoverSweep* sweep = new LeftoverSweep ();
		return *sweep;
	}
};

//----------------------------------------------------------------//
// Locks a save's new file as its own. False when a leftover sweep took the
// name before the lock came: the file is closed and another name is drawn.
// Without locks on its disk the file goes unlocked, and no sweep there
// removes anything either.
bool TakeAsOwn ( int fd, const char* path ) {

	if (( LockFile ( fd, LOCK_EX ) != 0 ) || IsNamedBy ( fd, path )) return true;
	close ( fd );
	return false;
}

//----------------------------------------------------------------//
// What the process may not give, the file keeps of its own.
bool GiveOwnerAndGroup ( int fd, uid_t owner, gid_t group ) {
	return ( fchown ( fd, owner, group ) == 0 ) || ( fchown ( fd, ( uid_t )-1, group ) == 0 );
}

//----------------------------------------------------------------//
// The owner and group first: changing them may clear the set-id bits.
void TakeAttributesOf ( int fd, const char* target ) {

	struct stat status;
	if (( stat ( target, &status ) != 0 ) || !S_ISREG ( status.st_mode )) return;
	GiveOwnerAndGroup ( fd, status.st_uid, status.st_gid );
	fchmod ( fd, status.st_mode & 07777 );
}

} // namespace

//================================================================//
// working directory, directories and status
//================================================================//

//----------------------------------------------------------------//
bool zl_sys_getcwd ( std::string& path ) {

	char buffer [ PATH_MAX ];
	if ( !getcwd ( buffer, sizeof ( buffer ))) return false;
	path = buffer;
	return true;
}

//----------------------------------------------------------------//
int zl_sys_chdir ( const char* path ) {
	return chdir ( path ) == 0 ? 0 : -1;
}

//----------------------------------------------------------------//
int zl_sys_mkdir ( const char* path ) {
	return mkdir ( path, 0777 ) == 0 ? 0 : -1;
}

//----------------------------------------------------------------//
int zl_sys_rmdir ( const char* path ) {
	return rmdir ( path ) == 0 ? 0 : -1;
}

//----------------------------------------------------------------//
int zl_sys_stat ( const char* path, ZLSysStat& info ) {

	struct stat status;
	if ( stat ( path, &status ) != 0 ) return -1;
	FillStat ( status, info );
	return 0;
}

//----------------------------------------------------------------//
int zl_sys_lstat ( const char* path, ZLSysStat& info ) {

	struct stat status;
	if ( lstat ( path, &status ) != 0 ) return -1;
	FillStat ( status, info );
	return 0;
}

//----------------------------------------------------------------//
bool zl_sys_readlink ( const char* path, std::string& text ) {

	char buffer [ PATH_MAX ];
	ssize_t length = readlink ( path, buffer, sizeof ( buffer ));
	if ( length < 0 || ( size_t )length >= sizeof ( buffer )) return false;
	text.assign ( buffer, ( size_t )length );
	return true;
}

//----------------------------------------------------------------//
bool zl_sys_realpath ( const char* path, std::string& resolved ) {

	char buffer [ PATH_MAX ];
	if ( !realpath ( path, buffer )) return false;
	resolved = buffer;
	return true;
}

//================================================================//
// opening
//================================================================//

//----------------------------------------------------------------//
// Opened without waiting, then made to wait again, as a stream's reads expect.
FILE* zl_sys_fopen_existing ( const char* path, const char* mode, ZLSysStat& info ) {

	if ( mode [ 0 ] != 'r' ) return nullptr;
	int flags = ( strchr ( mode, '+' ) ? O_RDWR : O_RDONLY ) | O_NONBLOCK | O_CLOEXEC;
	int fd = open ( path, flags );
	if ( fd < 0 ) return nullptr;

	struct stat status;
	FILE* file = nullptr;
	if ( fstat ( fd, &status ) == 0 && fcntl ( fd, F_SETFL, fcntl ( fd, F_GETFL ) & ~O_NONBLOCK ) == 0 ) {
		FillStat ( status, info );
		file = fdopen ( fd, mode );
	}
	if ( !file ) close ( fd );
	return file;
}

//----------------------------------------------------------------//
// Opened without waiting and without O_TRUNC, so the status is known before
// anything is emptied.
FILE* zl_sys_fopen_writable ( const char* path, const char* mode, ZLSysStat& info ) {

	if ( mode [ 0 ] != 'w' && mode [ 0 ] != 'a' ) return nullptr;
	int flags = ( strchr ( mode, '+' ) ? O_RDWR : O_WRONLY ) | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
	if ( mode [ 0 ] == 'a' ) flags |= O_APPEND;
	if ( strchr ( mode, 'x' )) flags |= O_EXCL;
	int fd = open ( path, flags, 0666 );
	if ( fd < 0 ) return nullptr;

	struct stat status;
	FILE* file = nullptr;
	if ( fstat ( fd, &status ) == 0 && fcntl ( fd, F_SETFL, fcntl ( fd, F_GETFL ) & ~O_NONBLOCK ) == 0 ) {
		FillStat ( status, info );
		bool ready = !info.mIsRegular || mode [ 0 ] != 'w' || ftruncate ( fd, 0 ) == 0;
		file = ready ? fdopen ( fd, mode ) : nullptr;
	}
	if ( !file ) close ( fd );
	return file;
}

//----------------------------------------------------------------//
// O_EXCL with O_CREAT already refuses a link at the name; O_NOFOLLOW says so.
FILE* zl_sys_create_beside ( const char* target, std::string& path, int& lock ) {

	lock = -1;
	std::string stem = target;
	size_t slash = stem.rfind ( '/' );
	size_t nameLength = stem.size () - ( slash == std::string::npos ? 0 : slash + 1 );
	if ( nameLength + sizeof ( SAVING ) + SUFFIX_LENGTH > NAME_MAX ) stem.resize ( stem.size () - nameLength );
	LeftoverSweep::Get ().Sweep ( stem );

	int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
	int fd = -1;
	for ( int draw = 0; ( fd < 0 ) && ( draw < MAX_NAME_DRAWS ); ++draw ) {
		path = stem + SAVING + RandomSuffix ();
		fd = open ( path.c_str (), flags, 0666 );
		if (( fd < 0 ) && ( errno != EEXIST )) break;
		if (( fd >= 0 ) && !TakeAsOwn ( fd, path.c_str ())) fd = -1;
	}
	if ( fd < 0 ) return nullptr;

	TakeAttributesOf ( fd, target );
	FILE* file = fdopen ( fd, "w+b" );
	if ( !file ) {
		int error = errno;
		unlink ( path.c_str ());
		close ( fd );
		errno = error;
		return nullptr;
	}
	lock = fcntl ( fd, F_DUPFD_CLOEXEC, 0 );
	return file;
}

//----------------------------------------------------------------//
// Closing the last descriptor of the file gives the lock back.
void zl_sys_unlock_beside ( int lock ) {
	if ( lock >= 0 ) close ( lock );
}

//----------------------------------------------------------------//
// As the open would decide it: for the process's effective user and groups.
int zl_sys_check_writable ( const char* path ) {
	return (( faccessat ( AT_FDCWD, path, W_OK, AT_EACCESS ) == 0 ) || ( errno == ENOENT )) ? 0 : -1;
}

//----------------------------------------------------------------//
int zl_sys_sync ( FILE* file ) {
	return fsync ( fileno ( file )) == 0 ? 0 : -1;
}

//================================================================//
// reopening, pipes and temporary files
//================================================================//

//----------------------------------------------------------------//
// glibc leaves a stream that failed to reopen closed but allocated; closing
// it once more only frees it.
FILE* zl_sys_freopen ( const char* path, const char* mode, FILE* file ) {

	FILE* result = freopen ( path, mode, file );
	if ( !result ) fclose ( file );
	return result;
}

//----------------------------------------------------------------//
FILE* zl_sys_popen ( const char* command, const char* mode ) {
	return popen ( command, mode );
}

//----------------------------------------------------------------//
int zl_sys_pclose ( FILE* file ) {
	return pclose ( file );
}

//----------------------------------------------------------------//
int zl_sys_fileno ( FILE* file ) {
	return fileno ( file );
}

//----------------------------------------------------------------//
bool zl_sys_make_temp_file ( char* pathTemplate ) {

	int fd = mkstemp ( pathTemplate );
	if ( fd < 0 ) return false;
	close ( fd );
	return true;
}

//================================================================//
// directory enumeration
//================================================================//

struct ZLSysDir {
	DIR*            mHandle;
	std::string     mPath;
};

//----------------------------------------------------------------//
ZLSysDir* zl_sys_dir_open ( const char* path ) {

	DIR* handle = opendir ( path );
	if ( !handle ) return nullptr;
	return new ZLSysDir { handle, path };
}

//----------------------------------------------------------------//
bool zl_sys_dir_next ( ZLSysDir* dir, std::string& name, bool& isDir ) {

	if ( !dir ) return false;
	dirent* entry = readdir ( dir->mHandle );
	if ( !entry ) return false;

	name = entry->d_name;
	if ( entry->d_type != DT_UNKNOWN ) {
		isDir = entry->d_type == DT_DIR;
		return true;
	}
	// Some file systems leave the type open. A link is listed as a link, never
	// as the directory it points at, so a recursive walk stays in its tree.
	struct stat status;
	std::string full = dir->mPath + "/" + name;
	isDir = lstat ( full.c_str (), &status ) == 0 && S_ISDIR ( status.st_mode );
	return true;
}

//----------------------------------------------------------------//
void zl_sys_dir_close ( ZLSysDir* dir ) {

	if ( !dir ) return;
	closedir ( dir->mHandle );
	delete dir;
}
