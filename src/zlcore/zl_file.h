#ifndef ZL_FILE_H
#define ZL_FILE_H

#include "zlcore/zl_dir.h"
#include "zlcore/zl_types.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>

class ZLZipStream;

//================================================================//
// ZLFile
//================================================================//
// A file opened through the file layer: a C runtime stream on a real file, or
// a read-only stream on one entry of a mounted archive. Allocated with
// zl_malloc, freed by zl_fclose.
struct ZLFile {

	bool                mIsArchive;
	union {
		FILE*           mFile;
		ZLZipStream*    mZip;
	};

	// How a real file is opened: as the C runtime opens it, as a loader wants
	// it (zl_fopen_regular) or as a writer saves it (zl_fopen_write).
	enum Rule {
		ANY_FILE,
		REGULAR_FILE,
		SAVED_FILE,
	};

	//----------------------------------------------------------------//
	// A refusal of the rule is printed, or said in refusal when one is given.
	int         Open            ( const char* path, const char* mode, Rule rule = ANY_FILE, std::string* refusal = nullptr );
	int         Close           ();
	void        SetFile         ( FILE* file );
};

// The file layer's stand-ins for the C runtime's stdio functions, with the
// same signatures and results. Every one accepts a null ZLFile and answers its
// failure value. Archive files are read-only and never report stream errors.
// The largest file position the layer handles: positions are 32-bit. A seek
// by an offset beyond it either way fails with EINVAL.
constexpr long ZL_MAX_POSITION = 0xffffffffL;

extern "C" {

extern ZLFile* zl_stdin;
extern ZLFile* zl_stdout;
extern ZLFile* zl_stderr;

void        zl_init                 ();
void        zl_cleanup              ();

ZLFile*     zl_fopen                ( const char* filename, const char* mode );
// Opens an existing file for reading, as loaders want one: only a regular
// file, and no larger than ZL_MAX_POSITION. A named pipe, a device or a folder
// would block a loader or read as nonsense, and a larger file's size and
// positions do not fit the layer; each is refused at once with a line naming
// it. Archive entries always qualify. The mode must begin with 'r'.
ZLFile*     zl_fopen_regular        ( const char* filename, const char* mode );
// Opens a file to write it whole, as writers that save or replace a file
// want one: at the target of zl_write_target, refused with a line naming the
// file and the cause when that refuses it or the open fails (a file or folder
// the process may not write, a read-only disk, a mount). The mode must begin
// with 'w' or 'a'; with 'x' the file must be new, so nothing there, not even
// a link, is touched.
ZLFile*     zl_fopen_write          ( const char* filename, const char* mode );
int         zl_fopen_s              ( ZLFile** file, const char* filename, const char* mode );
ZLFile*     zl_freopen              ( const char* filename, const char* mode, ZLFile* file );
int         zl_fclose               ( ZLFile* file );

int         zl_feof                 ( ZLFile* file );
int         zl_ferror               ( ZLFile* file );
void        zl_clearerr             ( ZLFile* file );
int         zl_fflush               ( ZLFile* file );

int         zl_fgetc                ( ZLFile* file );
int         zl_getc                 ( ZLFile* file );
char*       zl_fgets                ( char* string, int length, ZLFile* file );
size_t      zl_fread                ( void* buffer, size_t size, size_t count, ZLFile* file );
int         zl_ungetc               ( int c, ZLFile* file );
int         zl_fscanf               ( ZLFile* file, const char* format, ... );

size_t      zl_fwrite               ( const void* data, size_t size, size_t count, ZLFile* file );
int         zl_fputc                ( int c, ZLFile* file );
int         zl_putc                 ( int c, ZLFile* file );
int         zl_fputs                ( const char* string, ZLFile* file );
int         zl_fprintf              ( ZLFile* file, const char* format, ... );
int         zl_vfprintf             ( ZLFile* file, const char* format, va_list arg );

int         zl_fseek                ( ZLFile* file, long offset, int origin );
int         zl_fseeki64             ( ZLFile* file, s64 offset, int origin );
long        zl_ftell                ( ZLFile* file );
void        zl_rewind               ( ZLFile* file );

int         zl_fileno               ( ZLFile* file );
void        zl_setbuf               ( ZLFile* file, char* buffer );
int         zl_setvbuf              ( ZLFile* file, char* buffer, int mode, size_t size );

ZLFile*     zl_popen                ( const char* command, const char* mode );
int         zl_pclose               ( ZLFile* file );
ZLFile*     zl_tmpfile              ();
char*       zl_tmpnam               ( char* string );

// Unsupported: they do nothing and answer -1.
int         zl_fgetpos              ( ZLFile* file, fpos_t* position );
int         zl_fsetpos              ( ZLFile* file, const fpos_t* position );
wint_t      zl_fgetwc               ( ZLFile* file );

// The engine's plain console print, to the process's standard output.
int         zl_printf               ( const char* format, ... );
// To the file, or to standard output when the file is null.
int         zl_fprintf_or_stdout    ( ZLFile* file, const char* format, ... );
int         zl_vfprintf_or_stdout   ( ZLFile* file, const char* format, va_list arg );

}

// For readers that keep a C runtime stream of their own: a real file, outside
// the mounts and the path remap, opened as zl_fopen_regular opens one. When it
// is there but refused or cannot be opened, the stream is null and refusal
// says why (nothing is printed: the reader names the file): "not a regular
// file" for anything there but a regular file, the system's text for the rest
// (a link that loops or leads nowhere, a file not allowed). A missing file
// leaves refusal empty.
FILE*       zl_fopen_regular_stream ( const char* path, const char* mode, std::string& refusal );

// The one rule of every writer that saves a file, in place or by renaming a
// new file over it: where the write lands. That is the path itself, or, for
// a symbolic link, the file at the end of its chain of links (its folder
// resolved), so that file is replaced and the link stays a link. What exists
// there as anything but a regular file (a named pipe, a socket, a device, a
// folder) would be destroyed or waited on, so it is refused, as are a loop of
// links and a dangling link into a missing folder: the answer is false and
// refusal says why (nothing is printed). A missing file is a new one. Real
// paths, outside the mounts.
bool        zl_write_target         ( const char* path, std::string& target, std::string& refusal );
// As zl_write_target for a path of the engine (taken from the working path);
// answers the target's absolute path, or prints the refusal naming the file.
bool        zl_save_target          ( const char* filename, std::string& target );
// For writers that keep a C runtime stream of their own: a real file opened
// as zl_fopen_write opens one. When it is refused or cannot be opened, the
// stream is null and refusal says why (nothing is printed; errno stays as
// the failed open left it); otherwise refusal is empty.
FILE*       zl_fopen_write_stream   ( const char* path, const char* mode, std::string& refusal );

// As zl_fopen_regular and zl_fopen_write, for a caller that names the file
// in a report of its own: a refusal is not printed but said in refusal,
// empty otherwise.
ZLFile*     zl_fopen_regular_quiet  ( const char* filename, const char* mode, std::string& refusal );
ZLFile*     zl_fopen_write_quiet    ( const char* filename, const char* mode, std::string& refusal );

// Refuses a folder a loader was given as a file, in the line zl_fopen_regular
// gives what it refuses: found as a folder, in an archive or out of one, it
// is no file to read.
void        zl_refuse_folder        ( const char* name );
// For a file that reads as missing (zl_stat finds nothing) whose name is
// there all the same, as a link that loops or leads nowhere: refuses it in
// that line, with the system's text for the cause, and answers true. A name
// with nothing there, or one in a mount, is left to the caller: nothing is
// printed and the answer is false.
bool        zl_refuse_unreachable   ( const char* name );
// The line an open gets that fails or is refused, for a caller that opens
// files in several ways and says each refusal alike: the file as the caller
// was given it, and the cause (an empty cause says nothing).
void        zl_refuse_open          ( const char* name, const std::string& cause );
// The line a write gets that fails or is refused: the file as the writer was
// given it, and the cause.
void        zl_refuse_write         ( const char* name, const std::string& cause );

#endif
