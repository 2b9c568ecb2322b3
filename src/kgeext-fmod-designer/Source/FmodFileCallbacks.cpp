/*
 * Gives the kit stdio-style access to files of the engine's file layer. The open callback hands
 * back the opened file as the handle, and the kit passes that handle to the read and seek
 * callbacks until the close callback ends its life. No state is kept outside the file itself, so
 * the read position is the file's own.
 */
#include "kgeext-fmod-designer/Source/FmodFileCallbacks.h"

#include "uslscore/system/USFileOps.h"
#include "zlcore/zl_file.h"

using namespace audiokit;

//----------------------------------------------------------------//
Result FmodFileOpen ( const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData ) {
	// All pointers are checked before anything is opened, so a refused call leaves no file behind.
	if ( !name || !fileSize || !handle || !userData ) return RESULT_INVALID_PARAM;
	std::string path = USFileOps::GetAbsoluteFilePath ( name, true );
	// Only a regular file whose size the callbacks can carry opens: a folder,
	// a named pipe or a larger file does not.
	ZLFile* file = zl_fopen_regular ( path.c_str (), "rb" );
	if ( !file ) return RESULT_FILE_NOT_FOUND;

	// The size comes from the position at the end; without the seek back, the first read would
	// start there.
	zl_fseek ( file, 0, SEEK_END );
	long size = zl_ftell ( file );
	zl_fseek ( file, 0, SEEK_SET );
	*fileSize = size > 0 ? ( unsigned int )size : 0;
	*handle = file;
	*userData = nullptr;
	return RESULT_OK;
}

//----------------------------------------------------------------//
Result FmodFileClose ( void* handle, void* userData ) {
	zl_fclose (( ZLFile* )handle );
	return RESULT_OK;
}

//----------------------------------------------------------------//
// A short read hands over what it read and answers RESULT_FILE_DAMAGED.
Result FmodFileRead ( void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void* userData ) {
	// Cleared before the other checks, so a refused call reports zero bytes.
	if ( bytesRead ) *bytesRead = 0;
	if ( !handle ) return RESULT_BAD_HANDLE;
	if ( !buffer || !bytesRead ) return RESULT_INVALID_PARAM;
	*bytesRead = ( unsigned int )zl_fread ( buffer, 1, sizeBytes, ( ZLFile* )handle );
	// Asking for 4096 bytes with 1000 left stores 1000 and answers RESULT_FILE_DAMAGED.
	return *bytesRead == sizeBytes ? RESULT_OK : RESULT_FILE_DAMAGED;
}

//----------------------------------------------------------------//
Result FmodFileSeek ( void* handle, unsigned int position, void* userData ) {
	if ( !handle ) return RESULT_BAD_HANDLE;
	zl_fseek (( ZLFile* )handle, ( long )position, SEEK_SET );
	return RESULT_OK;
}
