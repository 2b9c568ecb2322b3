#ifndef ZL_SYS_H
#define ZL_SYS_H

#include "zlcore/zl_types.h"

#include <cstdio>
#include <string>

// The file layer's door to the operating system: the calls the C runtime does
// not standardise (working directory, directories, file status, pipes,
// temporary names and directory enumeration). One implementation per platform
// (zl_sys_posix.cpp). Failures answer -1 (or false / null) with errno set.

struct ZLSysStat {
	bool    mIsDir;
	bool    mIsRegular;
	bool    mIsLink;        // only zl_sys_lstat sees links
	s64     mTimeChanged;
	s64     mTimeModified;
	s64     mTimeAccessed;
	s64     mSize;
};

struct ZLSysDir;

bool        zl_sys_getcwd           ( std::string& path );
int         zl_sys_chdir            ( const char* path );
int         zl_sys_mkdir            ( const char* path );
int         zl_sys_rmdir            ( const char* path );
int         zl_sys_stat             ( const char* path, ZLSysStat& info );
// As zl_sys_stat, but a symbolic link answers for itself.
int         zl_sys_lstat            ( const char* path, ZLSysStat& info );
// The text a symbolic link holds.
bool        zl_sys_readlink         ( const char* path, std::string& text );
// The absolute path of an existing folder, with no link, "." or ".." left.
bool        zl_sys_realpath         ( const char* path, std::string& resolved );

// As fopen for a mode beginning with 'r', but never waiting: a named pipe
// without a writer or a device opens at once. The status is that of what was
// opened, so no rename can slip between the two.
FILE*       zl_sys_fopen_existing   ( const char* path, const char* mode, ZLSysStat& info );
// As fopen for a mode beginning with 'w' or 'a', but emptying nothing and
// never waiting before the status of what was opened is in info: a 'w' mode
// empties a regular file only, and a named pipe or a device opens at once,
// untouched, for the caller to close.
FILE*       zl_sys_fopen_writable   ( const char* path, const char* mode, ZLSysStat& info );
// A new file for a save, beside the target in its folder: named after it with
// ".saving-" and six random characters (a name too long for that takes the
// suffix alone), and created exclusively, never through a link, so that no
// two saves share one and nothing already there is touched or waited on. It
// is locked (flock) from its creation until zl_sys_unlock_beside of lock,
// which outlives the stream: a save's file that nothing holds locked is the
// leftover of a save cut short. The process's first save of the target
// first removes those of its target's name (regular files only) that the
// process found in the folder, read once, at its first save there; one a
// save still held then goes at a later save of the target once nothing
// holds it. A regular file at the target lends it its permission bits, and
// its owner and group where the process may give them. The stream reads and writes; path answers the name.
FILE*       zl_sys_create_beside    ( const char* target, std::string& path, int& lock );
void        zl_sys_unlock_beside    ( int lock );
// 0 when the process could open the file at the path for writing, or nothing
// is there; -1, with errno, when such an open would be refused (the
// permission bits for the process's user, a read-only disk).
int         zl_sys_check_writable   ( const char* path );
// Has the system write the stream's file, flushed before, to the disk.
int         zl_sys_sync             ( FILE* file );
// As freopen; a failure also releases the stream, whose handle is then gone.
FILE*       zl_sys_freopen          ( const char* path, const char* mode, FILE* file );
FILE*       zl_sys_popen            ( const char* command, const char* mode );
int         zl_sys_pclose           ( FILE* file );
int         zl_sys_fileno           ( FILE* file );

// Creates a new empty file from a template ending in "XXXXXX", whose last six
// characters are replaced by the name chosen.
bool        zl_sys_make_temp_file   ( char* pathTemplate );

// Lists one directory, "." and ".." included.
ZLSysDir*   zl_sys_dir_open         ( const char* path );
bool        zl_sys_dir_next         ( ZLSysDir* dir, std::string& name, bool& isDir );
void        zl_sys_dir_close        ( ZLSysDir* dir );

#endif
