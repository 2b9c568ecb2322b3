#ifndef US_FILE_OPS_H
#define US_FILE_OPS_H

#include "zlcore/zl_dir.h"

#include <string>

//================================================================//
// USFileOps
//================================================================//
// File-system operations over the file layer, answering true on success.
class USFileOps {
public:

	// What a loader finds at a path before it reads: a file, nothing (for the
	// loader's own "not found"), or a folder, refused in the file layer's line
	// that names it and the cause, as it refuses a named pipe that is opened.
	enum FileCheck {
		FILE_FOUND,
		FILE_MISSING,
		FILE_REFUSED,
	};

	//----------------------------------------------------------------//
	static bool             AffirmPath                  ( const char* path );
	static bool             CheckFileExists             ( const char* path, bool remap = false );
	static FileCheck        CheckFileToLoad             ( const char* path, bool remap = false );
	static bool             CheckPathExists             ( const char* path );
	static bool             Copy                        ( const char* source, const char* destination );
	static bool             DeleteDirectory             ( const char* path, bool deleteFiles, bool recurse );
	static bool             DeleteFile                  ( const char* path );
	static std::string      GetAbsoluteDirectoryPath    ( const char* path );
	static std::string      GetAbsoluteFilePath         ( const char* path, bool remap = false );
	static bool             GetFileStat                 ( const char* path, ZLSTAT& filestat );
	static std::string      GetPathPart                 ( const char* path );
	static std::string      GetRelativePath             ( const char* path );
	static std::string      GetWorkingDirectory         ();
	static bool             MountVirtualDirectory       ( const char* path, const char* archive, bool keepOthers = false );
	static bool             Rename                      ( const char* from, const char* to );
	static bool             SetWorkingDirectory         ( const char* path );
	static bool             UnmountVirtualDirectory     ( const char* archive );
};

#endif
