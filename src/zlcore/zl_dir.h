#ifndef ZL_DIR_H
#define ZL_DIR_H

#include "zlcore/zl_types.h"

#include <cstddef>

// The file layer's directory and path functions. Paths resolve through the
// virtual file system (zlcore/ZLFileSystem.h): against the engine's working
// path and into mounted archives. 0 means success and -1 failure.

//================================================================//
// ZLSTAT
//================================================================//
struct ZLSTAT {
	u32     mExists;        // 1 when the path exists
	u32     mIsDir;
	s64     mTimeChanged;
	s64     mTimeModified;
	s64     mTimeAccessed;
	u32     mSize;
};

// A directory listing in progress (zl_dir_open).
struct ZLDIR;

extern "C" {

char*       zl_getcwd               ( char* buffer, size_t size );
int         zl_chdir                ( const char* path );
int         zl_affirm_path          ( const char* path );
int         zl_mkdir                ( const char* path );
int         zl_rmdir                ( const char* path );
int         zl_remove               ( const char* path );
int         zl_rename               ( const char* from, const char* to );
int         zl_mount_virtual        ( const char* path, const char* archive );
int         zl_stat                 ( const char* path, ZLSTAT* filestat );

// Lists the working directory.
ZLDIR*      zl_dir_open             ();
// Lists the directory at the path, taken from the working directory when
// relative, without changing the working directory.
ZLDIR*      zl_dir_open_path        ( const char* path );
int         zl_dir_read_entry       ( ZLDIR* dir );
const char* zl_dir_entry_name       ( ZLDIR* dir );
int         zl_dir_entry_is_subdir  ( ZLDIR* dir );
void        zl_dir_close            ( ZLDIR* dir );

}

#endif
