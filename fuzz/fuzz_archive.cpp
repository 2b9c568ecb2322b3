// Zip and "PACK" archives through the virtual file system: mount, list every
// folder, open, read and seek every file, then unmount with one stream still
// open and read on from it. The harness makes its choices from the first
// bytes; the rest is the archive.

#include "FuzzInput.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* MOUNT = "mounted";
const size_t MAX_FILES = 64;

//----------------------------------------------------------------//
// A folder of our own, made once and removed at exit; the working path stays in it.
const std::string& Folder () {
	static std::string folder = [] {
		static char pattern [] = "/tmp/kge-fuzz-archive-XXXXXX";
		if ( !mkdtemp ( pattern )) abort ();
		zl_init ();
		atexit ([] {
			remove (( std::string ( pattern ) + "/archive.bin" ).c_str ());
			rmdir ( pattern );
		});
		return std::string ( pattern ) + "/";
	}();
	return folder;
}

//----------------------------------------------------------------//
// Every file and folder below the path (a folder ends in '/'), depth first.
void List ( const std::string& folder, std::vector < std::string >& found ) {

	if ( found.size () >= MAX_FILES || zl_chdir ( folder.c_str ()) != 0 ) return;
	std::vector < std::string > here;
	ZLDIR* dir = zl_dir_open ();
	while ( dir && zl_dir_read_entry ( dir )) {
		const char* name = zl_dir_entry_name ( dir );
		FUZZ_CHECK ( name );
		std::string entry = name;
		if ( entry == "." || entry == ".." || entry == "./" || entry == "../" ) continue;
		if ( zl_dir_entry_is_subdir ( dir ) && entry.back () != '/' ) entry += '/';
		here.push_back ( folder + entry );
	}
	zl_dir_close ( dir );
	zl_chdir ( Folder ().c_str ());

	for ( const std::string& path : here ) {
		if ( found.size () >= MAX_FILES ) return;
		found.push_back ( path );
		if ( path.back () == '/' ) List ( path, found );
	}
}

//----------------------------------------------------------------//
// Reads the whole file, then reads again from seeks the input chooses; a
// read after a seek must give the bytes first read there.
void Exercise ( ZLFile* file, FuzzInput& input ) {

	std::string bytes;
	char buffer [ 4096 ];
	for ( size_t count; ( count = zl_fread ( buffer, 1, sizeof ( buffer ), file )) > 0; ) {
		bytes.append ( buffer, count );
		if ( bytes.size () > ( 1 << 24 )) break;
	}
	zl_feof ( file );
	zl_ferror ( file );

	for ( int i = input.Byte () % 4; i > 0; --i ) {
		long offset = ( long )( input.U32 () % ( bytes.size () + 8 ));
		if ( zl_fseek ( file, offset, SEEK_SET ) != 0 ) continue;
		FUZZ_CHECK ( zl_ftell ( file ) == offset );
		size_t count = zl_fread ( buffer, 1, 64, file );
		size_t expected = offset < ( long )bytes.size () ? std::min < size_t >( 64, bytes.size () - offset ) : 0;
		FUZZ_CHECK ( count == expected );
		FUZZ_CHECK ( bytes.compare ( offset < ( long )bytes.size () ? offset : bytes.size (), count, buffer, count ) == 0 );
	}
	zl_fseek ( file, -( long )( input.Byte () + 1 ), SEEK_END );
	zl_fgetc ( file );
	zl_fseeki64 ( file, ( s64 )input.U32 () << 16, SEEK_CUR );
}

} // namespace

//----------------------------------------------------------------//
extern "C" int LLVMFuzzerTestOneInput ( const uint8_t* data, size_t size ) {

	FuzzInput input ( data, size );
	uint8_t choices = input.Byte ();
	std::string archive = Folder () + "archive.bin";
	{
		std::string bytes = input.Rest ();
		FILE* file = fopen ( archive.c_str (), "wb" );
		if ( !file ) abort ();
		fwrite ( bytes.data (), 1, bytes.size (), file );
		fclose ( file );
	}

	ZLFileSystem& fs = ZLFileSystem::Get ();
	zl_chdir ( Folder ().c_str ());
	if ( fs.MountVirtualDirectory ( MOUNT, archive.c_str (), false ) != 0 ) return 0;

	std::vector < std::string > paths;
	List ( Folder () + MOUNT + "/", paths );

	ZLFile* kept = nullptr;
	FuzzInput seeks ( data, size );     // the archive's own bytes choose the seeks
	for ( const std::string& path : paths ) {
		ZLSTAT stat;
		zl_stat ( path.c_str (), &stat );
		if ( path.back () == '/' ) continue;
		ZLFile* file = zl_fopen ( path.c_str (), "rb" );
		if ( !file ) continue;
		Exercise ( file, seeks );
		if ( !kept && ( choices & 1 )) {
			kept = file;
			continue;
		}
		zl_fclose ( file );
	}

	FUZZ_CHECK ( fs.UnmountVirtualDirectory ( archive.c_str ()) == 0 );
	if ( kept ) {
		zl_rewind ( kept );
		Exercise ( kept, seeks );
		zl_fclose ( kept );
	}
	return 0;
}
