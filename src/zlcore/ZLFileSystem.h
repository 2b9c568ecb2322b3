#ifndef ZL_FILE_SYSTEM_H
#define ZL_FILE_SYSTEM_H

#include "zlcore/ZLVirtualPath.h"

#include <string>

struct ZLMutex;

// Offered every path opened for reading as the caller gave it; answers true
// with a replacement path in out, or false to keep the path.
typedef bool ( *ZLPathRemapCallback )( const char* path, std::string* out );

//================================================================//
// ZLFileSystem
//================================================================//
// The process-wide virtual file system: the engine's own working directory,
// the archives mounted as directories and the path remap hook.
class ZLFileSystem {
public:

	// The longest path AffirmPath creates.
	static constexpr size_t MAX_AFFIRM_PATH = 260;

private:

	ZLMutex*                mMutex;
	std::string             mWorkingPath;
	ZLVirtualPath*          mVirtualPaths;
	ZLPathRemapCallback     mPathRemap;

	//----------------------------------------------------------------//
	int                     RemoveMounts                ( const std::string& key, bool byArchive );

	ZLFileSystem ();

public:

	//----------------------------------------------------------------//
	static size_t           ComparePaths                ( const char* a, const char* b );
	static ZLFileSystem&    Get                         ();
	static std::string      NormalizeDirPath            ( const char* path );
	static std::string      NormalizePath               ( const char* path );
	static std::string      NormalizeSeparators         ( const char* path );

	//----------------------------------------------------------------//
	int                     AffirmPath                  ( const char* path );
	int                     ChangeDirectory             ( const char* path );
	void                    Cleanup                     ();
	ZLVirtualPath*          FindBestVirtualPath         ( const char* path );
	ZLVirtualPath*          FindNextMount               ( const char* path, ZLVirtualPath* after );
	std::string             GetAbsoluteDirPath          ( const char* path );
	std::string             GetAbsoluteFilePath         ( const char* path );
	std::string             GetPathPart                 ( const char* path );
	std::string             GetRelativePath             ( const char* path );
	std::string             GetWorkingPath              ();
	void                    Init                        ();
	bool                    IsVirtualPath               ( const char* path );
	int                     MakeDirectory               ( const char* path );
	int                     MountVirtualDirectory       ( const char* path, const char* archive, bool keepOthers );
	bool                    RemapPath                   ( const char* path, std::string& out );
	int                     Remove                      ( const char* path );
	int                     RemoveDirectory             ( const char* path );
	// Remove, RemoveDirectory and Rename come after the saves asked before
	// them (ZLSaveTicket::Settle). The move is a save of the destination
	// asked now: saves of it asked before land under it (ZLSaveTicket::Replace).
	int                     Rename                      ( const char* from, const char* to );
	void                    SetPathRemapCallback        ( ZLPathRemapCallback callback );
	int                     UnmountVirtualDirectory     ( const char* archive );

	ZLFileSystem ( const ZLFileSystem& ) = delete;
	ZLFileSystem& operator = ( const ZLFileSystem& ) = delete;
};

#endif
