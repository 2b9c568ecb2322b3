#ifndef TESTS_TEMP_DIR_H
#define TESTS_TEMP_DIR_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A real folder for one test, removed with everything in it.
class TempDir {
	std::string     mPath;

public:

	// In another folder than /tmp, say one on another file system; the path
	// is empty when none can be made there.
	explicit TempDir ( const std::string& parent = "/tmp" ) {
		std::string pattern = parent + "/kgetestXXXXXX";
		mPath = mkdtemp ( &pattern [ 0 ]) ? pattern + "/" : std::string ();
	}

	~TempDir () {
		std::error_code ignored;
		if ( !mPath.empty ()) std::filesystem::remove_all ( mPath, ignored );
	}

	TempDir ( const TempDir& ) = delete;
	TempDir& operator = ( const TempDir& ) = delete;

	// The folder's absolute path with a final '/', or a path inside it.
	std::string Path ( const std::string& relative = "" ) const { return mPath + relative; }

	// Writes a file, making the folders on its way.
	bool Write ( const std::string& relative, const std::string& bytes ) const {
		std::filesystem::path path ( Path ( relative ));
		std::error_code ignored;
		std::filesystem::create_directories ( path.parent_path (), ignored );
		FILE* file = fopen ( path.c_str (), "wb" );
		if ( !file ) return false;
		bool written = fwrite ( bytes.data (), 1, bytes.size (), file ) == bytes.size ();
		return ( fclose ( file ) == 0 ) && written;
	}

	std::string Read ( const std::string& relative ) const {
		std::string bytes;
		FILE* file = fopen ( Path ( relative ).c_str (), "rb" );
		if ( !file ) return bytes;
		char buffer [ 4096 ];
		for ( size_t count; ( count = fread ( buffer, 1, sizeof ( buffer ), file )) > 0; ) bytes.append ( buffer, count );
		fclose ( file );
		return bytes;
	}

	bool Exists ( const std::string& relative ) const {
		return std::filesystem::exists ( Path ( relative ));
	}
};

#endif
