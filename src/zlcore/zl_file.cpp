/*
 * Gives C-style file calls over a ZLFile, which holds either a C FILE or a stream into a mounted
 * archive. ZLFile::Open settles which one: it remaps the path for reading, makes it absolute and
 * matches it against the mounts. Later calls branch on the outcome through ArchiveOf and IsReal,
 * and a null or closed handle falls through to a plain default result. Opens under a rule also
 * check what lies at the path, and print the reason for a refusal or hand it back as text. The
 * zl_std handles exist only between zl_init and zl_cleanup.
 */
#include "zlcore/zl_file.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/ZLZipArchive.h"
#include "zlcore/ZLZipStream.h"
#include "zlcore/zl_mem.h"
#include "zlcore/zl_sys.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

// Wrappers round the C standard streams. Closing one through zl_fclose sets its global back to
// null as well.
ZLFile* zl_stdin = nullptr;
ZLFile* zl_stdout = nullptr;
ZLFile* zl_stderr = nullptr;

namespace {

// As many links as the kernel follows in one path.
constexpr u32 MAX_LINKS_FOLLOWED = 40;
const char* const NOT_REGULAR = "not a regular file";

//----------------------------------------------------------------//
ZLFile* NewFile () {

	// The memory is raw and no constructor runs, so the fields are set by hand: SetFile and Close
	// read them to decide what to release. No destructor runs in zl_free either, so whatever the
	// handle owns must be released before that.
	ZLFile* file = static_cast < ZLFile* >( zl_malloc ( sizeof ( ZLFile )));
	if ( !file ) return nullptr;
	file->mIsArchive = false;
	file->mFile = nullptr;
	return file;
}

//----------------------------------------------------------------//
ZLFile* OpenNewFile ( const char* filename, const char* mode, ZLFile::Rule rule, std::string* refusal = nullptr ) {

	ZLFile* file = NewFile ();
	// A failed Open has taken no handle, so only the wrapper needs freeing. Callers get null for
	// this and for a lack of memory alike.
	if ( file && file->Open ( filename, mode, rule, refusal ) != 0 ) {
		zl_free ( file );
		return nullptr;
	}
	return file;
}

//----------------------------------------------------------------//
ZLFile* WrapFile ( FILE* stream ) {

	// Letting null through allows a caller to wrap the result of an open directly, as zl_popen and
	// zl_tmpfile do.
	if ( !stream ) return nullptr;
	ZLFile* file = NewFile ();
	if ( file ) file->SetFile ( stream );
	return file;
}

//----------------------------------------------------------------//
// Frees a ZLFile whose handle is already gone; a standard stream's global
// forgets it.
void FreeFile ( ZLFile* file ) {

	// Compared by address, so closing a standard file through a copy of its pointer still clears
	// the global and leaves nothing dangling.
	if ( file == zl_stdin ) zl_stdin = nullptr;
	if ( file == zl_stdout ) zl_stdout = nullptr;
	if ( file == zl_stderr ) zl_stderr = nullptr;
	zl_free ( file );
}

//----------------------------------------------------------------//
bool IsReal ( ZLFile* file ) {
	// False for null, for an archive file and for a closed handle; true means that mFile can be
	// used.
	return file && !file->mIsArchive && file->mFile;
}

//----------------------------------------------------------------//
ZLZipStream* ArchiveOf ( ZLFile* file ) {
	return ( file && file->mIsArchive ) ? file->mZip : nullptr;
}

//----------------------------------------------------------------//
void ReportRefusal ( const char* action, const char* name, const std::string& refusal ) {
	// An empty refusal prints nothing, so callers can report without first asking whether anything
	// went wrong.
	if ( !refusal.empty ()) {
		zl_printf ( "ZLFile: cannot %s '%s': %s\n", action, name, refusal.c_str ());
	}
}

//----------------------------------------------------------------//
// A refusal of a rule, naming the file: in a line, or in said for a caller
// that names the file in its own report.
void TellRefusal ( const char* name, ZLFile::Rule rule, const std::string& refusal, std::string* said ) {

	// An empty refusal is stored too, so the caller's text matches this open and not an earlier
	// one.
	if ( said ) {
		*said = refusal;
	}
	else {
		ReportRefusal ( rule == ZLFile::SAVED_FILE ? "write" : "open", name, refusal );
	}
}

//----------------------------------------------------------------//
FILE* OpenRealFile ( const char* name, const char* path, const char* mode, ZLFile::Rule rule, std::string* said ) {

	// Under ANY_FILE whatever fopen takes is accepted, devices and pipes included, and a failure
	// leaves said untouched.
	if ( rule == ZLFile::ANY_FILE ) return fopen ( path, mode );

	std::string refusal;
	bool saved = rule == ZLFile::SAVED_FILE;
	// SAVED_FILE follows links to the file that will be written and gives a reason for any failed
	// open. The other rule takes reading modes only and stays silent about a missing file.
	FILE* stream = saved ? zl_fopen_write_stream ( path, mode, refusal ) : zl_fopen_regular_stream ( path, mode, refusal );
	TellRefusal ( name, rule, refusal, said );
	return stream;
}

//----------------------------------------------------------------//
// Why what is at the path cannot be opened, errno as the failed open left it:
// nothing when nothing is there (a missing file is its caller's to tell),
// NOT_REGULAR for anything there but a regular file (a socket, a folder), and
// the system's text otherwise (a link that loops or leads nowhere, a file the
// process may not open).
std::string FailedOpenCause ( const char* path, int openError ) {

	// lstat looks at a link itself and stat at what it leads to. A link that leads nowhere passes
	// the first and fails the second, and so gets a reason. openError is passed by value because
	// these calls can change errno.
	ZLSysStat info;
	if ( zl_sys_lstat ( path, info ) != 0 ) return errno == ENOENT || errno == ENOTDIR ? "" : strerror ( errno );
	if ( zl_sys_stat ( path, info ) != 0 ) return strerror ( errno );
	return info.mIsRegular ? strerror ( openError ) : NOT_REGULAR;
}

//----------------------------------------------------------------//
std::string FolderOf ( const std::string& path ) {

	// The final '/' is kept, so a name can be appended directly: "/a/b.txt" gives "/a/", and
	// "b.txt" gives an empty string.
	size_t slash = path.rfind ( '/' );
	return slash == std::string::npos ? std::string () : path.substr ( 0, slash + 1 );
}

//----------------------------------------------------------------//
// The file the link names, its folder resolved: the path holds no link or
// ".." that the layer's own normalising of paths could read otherwise.
bool FollowLink ( std::string& path, std::string& refusal ) {

	std::string text;
	if ( !zl_sys_readlink ( path.c_str (), text ) || text.empty ()) {
		refusal = "a link that cannot be read";
		return false;
	}
	// A relative link counts from the link's own folder. For a path "/srv/a/link" with the text
	// "../b/out.txt", named is "/srv/a/../b/out.txt", its folder resolves to "/srv/b", and path
	// ends up as "/srv/b/out.txt".
	std::string named = text [ 0 ] == '/' ? text : FolderOf ( path ) + text;
	std::string folder = FolderOf ( named );
	std::string resolved;
	if ( !zl_sys_realpath ( folder.empty () ? "." : folder.c_str (), resolved )) {
		// errno is read first, before building the message can change it.
		bool missing = errno == ENOENT || errno == ENOTDIR;
		refusal = "a link to '" + named + "', whose folder " + ( missing ? "does not exist" : "cannot be reached" );
		return false;
	}
	if ( resolved.back () != '/' ) resolved.push_back ( '/' );
	// Only the folder is resolved. The last name may not exist yet, or may be another link, which
	// zl_write_target examines in its next round. path is changed only on success.
	path = resolved + named.substr ( folder.size ());
	return true;
}

//----------------------------------------------------------------//
std::string RefusalOf ( const ZLSysStat& info ) {

	if ( !info.mIsRegular ) return NOT_REGULAR;
	// An empty result means the file is accepted. A file of exactly ZL_MAX_POSITION bytes still
	// passes, since its end can be given as a position.
	if ( info.mSize <= ZL_MAX_POSITION ) return "";
	return "its " + std::to_string ( info.mSize ) + " bytes are more than the " + std::to_string ( ZL_MAX_POSITION ) + " the file layer reads";
}

//----------------------------------------------------------------//
void DetachStandardFile ( ZLFile*& file, bool flush ) {

	if ( !file ) return;
	// Only the wrapper goes; the stream itself is not closed. The flag exists because fflush on an
	// input stream is undefined in C, so zl_cleanup passes false for stdin.
	if ( flush && IsReal ( file )) fflush ( file->mFile );
	zl_free ( file );
	file = nullptr;
}

} // namespace

//================================================================//
// ZLFile
//================================================================//

//----------------------------------------------------------------//
int ZLFile::Close () {

	// Releases what the handle holds but not the ZLFile itself. The fields return to the empty
	// state, so a second Close finds nothing and gives 0. A failure can come only from fclose, for
	// instance when buffered data cannot be written out.
	int result = 0;
	if ( this->mIsArchive ) {
		delete this->mZip;
	}
	else if ( this->mFile ) {
		result = fclose ( this->mFile );
	}
	this->mIsArchive = false;
	this->mFile = nullptr;
	return result;
}

//----------------------------------------------------------------//
// Paths held by a mount open only for reading, and only from the archive: a
// real file of the same name is never used in its place.
int ZLFile::Open ( const char* path, const char* mode, Rule rule, std::string* refusal ) {

	// An earlier handle would be overwritten here, not released, so a file in use has to be closed
	// first, as zl_freopen does. On failure the fields stay as they were.
	if ( !path || !mode ) return -1;
	ZLFileSystem& fileSystem = ZLFileSystem::Get ();

	std::string remapped;
	// Only reading modes are remapped. The string is declared outside the block because path
	// points into it for the rest of the method.
	if ( mode [ 0 ] == 'r' && fileSystem.RemapPath ( path, remapped )) {
		path = remapped.c_str ();
	}

	std::string absolute = fileSystem.GetAbsoluteFilePath ( path );
	ZLVirtualPath* mount = fileSystem.FindBestVirtualPath ( absolute.c_str ());

	if ( !mount ) {
		FILE* stream = OpenRealFile ( path, absolute.c_str (), mode, rule, refusal );
		if ( !stream ) return -1;
		this->mIsArchive = false;
		this->mFile = stream;
		return 0;
	}

	if ( mode [ 0 ] != 'r' ) {
		// Writing into a mount fails under every rule, but only SAVED_FILE gives a reason.
		if ( rule == SAVED_FILE ) TellRefusal ( path, rule, "a path in a mounted archive", refusal );
		return -1;
	}
	ZLZipStream* zip = ZLZipStream::Open ( mount->GetArchive (), mount->GetLocalPath ( absolute.c_str ()));
	if ( !zip ) return -1;
	this->mIsArchive = true;
	this->mZip = zip;
	return 0;
}

//----------------------------------------------------------------//
void ZLFile::SetFile ( FILE* file ) {

	// An archive stream belongs to the handle and is deleted. An earlier FILE is flushed but not
	// closed, so whoever still holds it can go on using it.
	if ( this->mIsArchive ) {
		delete this->mZip;
	}
	else if ( this->mFile ) {
		fflush ( this->mFile );
	}
	this->mIsArchive = false;
	this->mFile = file;
}

//================================================================//
// set-up
//================================================================//

//----------------------------------------------------------------//
// A second start-up without a clean-up between keeps the wrappers it finds.
void zl_init () {

	ZLFileSystem::Get ().Init ();
	zl_stderr = zl_stderr ? zl_stderr : WrapFile ( stderr );
	zl_stdin = zl_stdin ? zl_stdin : WrapFile ( stdin );
	zl_stdout = zl_stdout ? zl_stdout : WrapFile ( stdout );
}

//----------------------------------------------------------------//
// The C runtime's standard streams stay open.
void zl_cleanup () {

	ZLFileSystem::Get ().Cleanup ();
	DetachStandardFile ( zl_stderr, true );
	DetachStandardFile ( zl_stdin, false );
	DetachStandardFile ( zl_stdout, true );
}

//================================================================//
// opening and closing
//================================================================//

//----------------------------------------------------------------//
ZLFile* zl_fopen ( const char* filename, const char* mode ) {
	return OpenNewFile ( filename, mode, ZLFile::ANY_FILE );
}

//----------------------------------------------------------------//
ZLFile* zl_fopen_regular ( const char* filename, const char* mode ) {
	// A refusal is printed as one line; a missing file just gives null.
	return OpenNewFile ( filename, mode, ZLFile::REGULAR_FILE );
}

//----------------------------------------------------------------//
ZLFile* zl_fopen_write ( const char* filename, const char* mode ) {
	// Unlike the reading variant, this also prints a line when the folder is missing: the failed
	// open gives the system's text as its reason.
	return OpenNewFile ( filename, mode, ZLFile::SAVED_FILE );
}

//----------------------------------------------------------------//
ZLFile* zl_fopen_regular_quiet ( const char* filename, const char* mode, std::string& refusal ) {
	// Cleared here because Open can fail without setting it, for example when an entry is not
	// found in a mount, and old text would then pass for the reason.
	refusal.clear ();
	return OpenNewFile ( filename, mode, ZLFile::REGULAR_FILE, &refusal );
}

//----------------------------------------------------------------//
ZLFile* zl_fopen_write_quiet ( const char* filename, const char* mode, std::string& refusal ) {
	refusal.clear ();
	return OpenNewFile ( filename, mode, ZLFile::SAVED_FILE, &refusal );
}

//----------------------------------------------------------------//
void zl_refuse_folder ( const char* name ) {
	zl_refuse_open ( name, NOT_REGULAR );
}

//----------------------------------------------------------------//
void zl_refuse_open ( const char* name, const std::string& cause ) {
	ReportRefusal ( "open", name, cause );
}

//----------------------------------------------------------------//
bool zl_refuse_unreachable ( const char* name ) {

	if ( !name ) return false;
	ZLFileSystem& fileSystem = ZLFileSystem::Get ();
	std::string absolute = fileSystem.GetAbsoluteFilePath ( name );
	// A path under a mount is answered by the archive alone, so what the real disk holds there
	// does not matter.
	if ( fileSystem.FindBestVirtualPath ( absolute.c_str ())) return false;

	std::string cause = FailedOpenCause ( absolute.c_str (), ENOENT );
	ReportRefusal ( "open", name, cause );
	// True exactly when a line was printed. A missing file gives false, and the caller has to
	// report it.
	return !cause.empty ();
}

//----------------------------------------------------------------//
void zl_refuse_write ( const char* name, const std::string& cause ) {
	ReportRefusal ( "write", name, cause );
}

//----------------------------------------------------------------//
FILE* zl_fopen_regular_stream ( const char* path, const char* mode, std::string& refusal ) {

	ZLSysStat info;
	refusal.clear ();
	// Only the first letter counts, so "rb" passes while "w" and "a" give null with an empty
	// refusal.
	if ( !path || !mode || mode [ 0 ] != 'r' ) return nullptr;
	FILE* stream = zl_sys_fopen_existing ( path, mode, info );
	if ( !stream ) {
		// errno is handed over at once, while it still belongs to the failed open.
		refusal = FailedOpenCause ( path, errno );
		return nullptr;
	}

	// The status comes from the open call itself. A file that is not regular or is too large is
	// closed again, and the reason stays in refusal.
	refusal = RefusalOf ( info );
	if ( refusal.empty ()) return stream;
	fclose ( stream );
	return nullptr;
}

//----------------------------------------------------------------//
// A missing file, or one whose status cannot be had, is left to the open or
// the rename, which makes it or fails as before.
bool zl_write_target ( const char* path, std::string& target, std::string& refusal ) {

	refusal.clear ();
	target = path ? path : "";
	ZLSysStat info;
	// Each round looks at one name: the path itself with links at 0, then one more for each link
	// followed. When lstat fails the loop ends with true, and target names the place where the
	// open would make the file, even behind a link that leads nowhere yet.
	for ( u32 links = 0; zl_sys_lstat ( target.c_str (), info ) == 0; ++links ) {
		if ( info.mIsRegular ) return true;
		if ( !info.mIsLink ) {
			// The path itself gets the short text. After at least one link the message names the
			// place reached, which the caller could not tell from the path it gave.
			refusal = links ? "a link to '" + target + "', which is " + NOT_REGULAR : NOT_REGULAR;
			return false;
		}
		// Up to 40 links are followed. The refusal comes when the name reached by the fortieth is
		// a link again, which also ends a loop such as a -> b -> a.
		if ( links == MAX_LINKS_FOLLOWED ) {
			refusal = "a loop of links, or a chain of more than " + std::to_string ( MAX_LINKS_FOLLOWED );
			return false;
		}
		if ( !FollowLink ( target, refusal )) return false;
	}
	return true;
}

//----------------------------------------------------------------//
bool zl_save_target ( const char* filename, std::string& target ) {

	if ( !filename ) return false;
	std::string refusal;
	std::string absolute = ZLFileSystem::Get ().GetAbsoluteFilePath ( filename );
	// target names the file behind any links, so a rename onto it replaces that file and leaves
	// the links in place. A refusal is printed under the name the caller gave.
	if ( zl_write_target ( absolute.c_str (), target, refusal )) return true;
	ReportRefusal ( "write", filename, refusal );
	return false;
}

//----------------------------------------------------------------//
// With 'x' the open itself refuses whatever is there, a link included.
FILE* zl_fopen_write_stream ( const char* path, const char* mode, std::string& refusal ) {

	refusal.clear ();
	if ( !path || !mode ) return nullptr;
	std::string target = path;
	// The name behind the links is what gets opened below, and a refusal here comes before
	// anything is opened or created.
	if ( !strchr ( mode, 'x' ) && !zl_write_target ( path, target, refusal )) return nullptr;

	ZLSysStat info;
	FILE* stream = zl_sys_fopen_writable ( target.c_str (), mode, info );
	if ( !stream ) {
		// strerror and the string copy may change errno, so the value is kept aside and put back
		// for callers that read it.
		int error = errno;
		refusal = strerror ( error );
		errno = error;
		return nullptr;
	}
	if ( info.mIsRegular ) return stream;
	// Put there since it was looked at: left as it is.
	fclose ( stream );
	refusal = NOT_REGULAR;
	return nullptr;
}

//----------------------------------------------------------------//
int zl_fopen_s ( ZLFile** file, const char* filename, const char* mode ) {

	if ( !file ) return EINVAL;
	*file = zl_fopen ( filename, mode );
	return errno;
}

//----------------------------------------------------------------//
// As with the C runtime, a failure closes the file: the handle is gone.
ZLFile* zl_freopen ( const char* filename, const char* mode, ZLFile* file ) {

	if ( !file ) return nullptr;

	// The C freopen cannot act on an archive stream, so the handle is closed and opened anew in
	// place. The ZLFile keeps its address, which keeps the caller's pointer and the zl_std globals
	// valid.
	if ( file->mIsArchive ) {
		file->Close ();
		if ( file->Open ( filename, mode ) == 0 ) return file;
		FreeFile ( file );
		return nullptr;
	}

	std::string remapped;
	// Open does the remapping for the archive branch; this branch reopens the stream directly, so
	// it has to be done here.
	if ( mode && mode [ 0 ] == 'r' && ZLFileSystem::Get ().RemapPath ( filename, remapped )) {
		filename = remapped.c_str ();
	}
	FILE* stream = file->mFile ? zl_sys_freopen ( filename, mode, file->mFile ) : nullptr;
	if ( stream ) {
		file->mFile = stream;
		return file;
	}
	// The old stream is already closed by the failed reopening, so only the wrapper is left to
	// free.
	FreeFile ( file );
	return nullptr;
}

//----------------------------------------------------------------//
int zl_fclose ( ZLFile* file ) {

	if ( !file ) return 0;
	// The wrapper is freed even when closing fails, so the pointer must not be used again whatever
	// the result.
	int result = file->Close ();
	FreeFile ( file );
	return result;
}

//================================================================//
// state
//================================================================//

//----------------------------------------------------------------//
int zl_feof ( ZLFile* file ) {

	if ( ZLZipStream* zip = ArchiveOf ( file )) return zip->IsAtEnd () ? 1 : 0;
	return IsReal ( file ) ? feof ( file->mFile ) : 0;
}

//----------------------------------------------------------------//
int zl_ferror ( ZLFile* file ) {
	// The indicator belongs to the C stream, so an archive file gives 0.
	return IsReal ( file ) ? ferror ( file->mFile ) : 0;
}

//----------------------------------------------------------------//
void zl_clearerr ( ZLFile* file ) {
	if ( IsReal ( file )) clearerr ( file->mFile );
}

//----------------------------------------------------------------//
int zl_fflush ( ZLFile* file ) {
	// A null file gives 0 and does not flush every open stream, as the C fflush would.
	return IsReal ( file ) ? fflush ( file->mFile ) : 0;
}

//================================================================//
// reading
//================================================================//

//----------------------------------------------------------------//
int zl_fgetc ( ZLFile* file ) {

	if ( ZLZipStream* zip = ArchiveOf ( file )) {
		// Reading into an unsigned byte keeps 0xFF apart from the end: it comes back as 255, while
		// EOF is negative.
		u8 c;
		return zip->Read ( &c, 1 ) == 1 ? c : EOF;
	}
	return IsReal ( file ) ? fgetc ( file->mFile ) : EOF;
}

//----------------------------------------------------------------//
int zl_getc ( ZLFile* file ) {
	return zl_fgetc ( file );
}

//----------------------------------------------------------------//
// From an archive: up to a newline (kept), a NUL (dropped) or length - 1 bytes.
char* zl_fgets ( char* string, int length, ZLFile* file ) {

	if ( !string ) return nullptr;

	if ( ZLZipStream* zip = ArchiveOf ( file )) {
		// There must be room for one byte and the terminator.
		if ( length < 2 ) return nullptr;

		// With length 4, "abcdef" gives "abc" and "a\nbc" gives "a\n". consumed is kept apart from
		// stored because a NUL as the first byte stores nothing yet was read: that gives an empty
		// string, whereas null means the entry had no more bytes.
		int stored = 0;
		bool consumed = false;
		u8 c;
		while ( stored < length - 1 && zip->Read ( &c, 1 ) == 1 ) {
			consumed = true;
			if ( c == 0 ) break;
			string [ stored++ ] = ( char )c;
			if ( c == '\n' ) break;
		}
		string [ stored ] = 0;
		return consumed ? string : nullptr;
	}
	return ( IsReal ( file ) && length > 0 ) ? fgets ( string, length, file->mFile ) : nullptr;
}

//----------------------------------------------------------------//
size_t zl_fread ( void* buffer, size_t size, size_t count, ZLFile* file ) {

	if ( !buffer ) return 0;

	if ( ZLZipStream* zip = ArchiveOf ( file )) {
		// A size of 0 would divide by zero below.
		if ( !size ) return 0;
		// A product too large for size_t is held at SIZE_MAX; wrapped round, it could turn into a
		// small request.
		size_t total = count > SIZE_MAX / size ? SIZE_MAX : size * count;
		// Only whole items count: with size 4, count 3 and 10 bytes left, Read gives 10 and the
		// result is 2. The 2 odd bytes have still been read.
		return zip->Read ( buffer, total ) / size;
	}
	return IsReal ( file ) ? fread ( buffer, size, count, file->mFile ) : 0;
}

//----------------------------------------------------------------//
int zl_ungetc ( int c, ZLFile* file ) {

	if ( ZLZipStream* zip = ArchiveOf ( file )) {
		// EOF is turned away before the cast, which would make it the byte 255.
		return c == EOF ? -1 : zip->UnGetChar (( u8 )c );
	}
	return IsReal ( file ) ? ungetc ( c, file->mFile ) : -1;
}

//================================================================//
// writing: archive files take nothing
//================================================================//

//----------------------------------------------------------------//
size_t zl_fwrite ( const void* data, size_t size, size_t count, ZLFile* file ) {
	// For an archive file, a closed one or null data the count is 0, which a caller sees as a
	// short write.
	return ( IsReal ( file ) && data ) ? fwrite ( data, size, count, file->mFile ) : 0;
}

//----------------------------------------------------------------//
int zl_fputc ( int c, ZLFile* file ) {
	return IsReal ( file ) ? fputc ( c, file->mFile ) : EOF;
}

//----------------------------------------------------------------//
int zl_putc ( int c, ZLFile* file ) {
	return zl_fputc ( c, file );
}

//----------------------------------------------------------------//
int zl_fputs ( const char* string, ZLFile* file ) {
	return ( IsReal ( file ) && string ) ? fputs ( string, file->mFile ) : EOF;
}

//----------------------------------------------------------------//
int zl_fprintf ( ZLFile* file, const char* format, ... ) {

	// The '...' cannot be passed on but a va_list can, so the checks and the work sit in
	// zl_vfprintf.
	va_list args;
	va_start ( args, format );
	int result = zl_vfprintf ( file, format, args );
	va_end ( args );
	return result;
}

//----------------------------------------------------------------//
int zl_vfprintf ( ZLFile* file, const char* format, va_list arg ) {
	return ( IsReal ( file ) && format ) ? vfprintf ( file->mFile, format, arg ) : -1;
}

//================================================================//
// position
//================================================================//

//----------------------------------------------------------------//
// Positions are 32-bit throughout the layer, so an offset that no 32-bit
// position is apart from another fails (EINVAL) rather than being cut down.
int zl_fseek ( ZLFile* file, long offset, int origin ) {

	// The limit is the same both ways, as the longest moves run from 0 to ZL_MAX_POSITION and
	// back. It is checked before the kind of file is known, so archive and real files refuse the
	// same offsets.
	if ( offset < -ZL_MAX_POSITION || offset > ZL_MAX_POSITION ) {
		errno = EINVAL;
		return -1;
	}
	if ( ZLZipStream* zip = ArchiveOf ( file )) return zip->Seek ( offset, origin );
	return IsReal ( file ) ? fseek ( file->mFile, offset, origin ) : -1;
}

//----------------------------------------------------------------//
int zl_fseeki64 ( ZLFile* file, s64 offset, int origin ) {
	return zl_fseek ( file, ( long )offset, origin );
}

//----------------------------------------------------------------//
long zl_ftell ( ZLFile* file ) {

	// The archive position counts uncompressed bytes, so it can be given back to zl_fseek with
	// SEEK_SET.
	if ( ZLZipStream* zip = ArchiveOf ( file )) return ( long )zip->Tell ();
	return IsReal ( file ) ? ftell ( file->mFile ) : -1;
}

//----------------------------------------------------------------//
// Unlike the C runtime's rewind, the error indicator stays.
void zl_rewind ( ZLFile* file ) {
	// Going through zl_fseek makes this work on archive files too; a failure is not reported.
	zl_fseek ( file, 0, SEEK_SET );
}

//================================================================//
// buffering and descriptors
//================================================================//

//----------------------------------------------------------------//
int zl_fileno ( ZLFile* file ) {
	// An archive file has no descriptor to offer: its bytes may have to be inflated, so a raw read
	// would not give them.
	return IsReal ( file ) ? zl_sys_fileno ( file->mFile ) : -1;
}

//----------------------------------------------------------------//
void zl_setbuf ( ZLFile* file, char* buffer ) {
	// C wants this before the first read or write on the stream. A buffer that is not null must
	// hold BUFSIZ bytes and outlive the stream.
	if ( IsReal ( file )) setbuf ( file->mFile, buffer );
}

//----------------------------------------------------------------//
int zl_setvbuf ( ZLFile* file, char* buffer, int mode, size_t size ) {
	if ( IsReal ( file )) setvbuf ( file->mFile, buffer, mode, size );
	return 0;
}

//================================================================//
// pipes and temporary files
//================================================================//

//----------------------------------------------------------------//
ZLFile* zl_popen ( const char* command, const char* mode ) {
	// Such a file has to be closed with zl_pclose; zl_fclose would end the stream with fclose.
	return ( command && mode ) ? WrapFile ( zl_sys_popen ( command, mode )) : nullptr;
}

//----------------------------------------------------------------//
int zl_pclose ( ZLFile* file ) {

	if ( !IsReal ( file )) return -1;
	// This call ends the stream, so Close is left out and only the wrapper is freed.
	int result = zl_sys_pclose ( file->mFile );
	FreeFile ( file );
	return result;
}

//----------------------------------------------------------------//
ZLFile* zl_tmpfile () {
	// The C library removes the file once it is closed.
	return WrapFile ( tmpfile ());
}

//----------------------------------------------------------------//
// The file is made when the name is chosen, so no other process can take the
// name in between.
char* zl_tmpnam ( char* string ) {

	// Shared by the calls that pass null: each one overwrites the last name, so threads need
	// buffers of their own.
	static char sName [ L_tmpnam ];
	static const char TEMPLATE [] = "/tmp/zlXXXXXX";
	static_assert ( sizeof ( TEMPLATE ) <= L_tmpnam, "temporary names fit L_tmpnam" );

	char* name = string ? string : sName;
	// sizeof counts the terminator, 14 bytes in all. The template is copied afresh for each call
	// because the name is made in the buffer. On success the file exists, and removing it is up to
	// the caller.
	memcpy ( name, TEMPLATE, sizeof ( TEMPLATE ));
	return zl_sys_make_temp_file ( name ) ? name : nullptr;
}

//================================================================//
// unsupported
//================================================================//

//----------------------------------------------------------------//
int zl_fgetpos ( ZLFile* file, fpos_t* position ) {
	// Fails for every file and leaves position unset; zl_ftell and zl_fseek serve instead.
	return -1;
}

//----------------------------------------------------------------//
int zl_fsetpos ( ZLFile* file, const fpos_t* position ) {
	return -1;
}

//----------------------------------------------------------------//
wint_t zl_fgetwc ( ZLFile* file ) {
	// Wide reading fails for every file, and nothing is consumed.
	return ( wint_t )-1;
}

//================================================================//
// printing
//================================================================//

//----------------------------------------------------------------//
int zl_printf ( const char* format, ... ) {

	// Prints to the C stdout and not through zl_stdout, so it does not depend on zl_init having
	// run.
	va_list args;
	va_start ( args, format );
	int result = vprintf ( format, args );
	va_end ( args );
	return result;
}

//----------------------------------------------------------------//
int zl_fprintf_or_stdout ( ZLFile* file, const char* format, ... ) {

	va_list args;
	va_start ( args, format );
	int result = zl_vfprintf_or_stdout ( file, format, args );
	va_end ( args );
	return result;
}

//----------------------------------------------------------------//
int zl_vfprintf_or_stdout ( ZLFile* file, const char* format, va_list arg ) {
	// Only a null file means stdout. A closed file or an archive file is passed on and gives -1;
	// its text is not diverted.
	return file ? zl_vfprintf ( file, format, arg ) : vprintf ( format, arg );
}
