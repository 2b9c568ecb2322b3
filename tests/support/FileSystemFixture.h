#ifndef TESTS_FILE_SYSTEM_FIXTURE_H
#define TESTS_FILE_SYSTEM_FIXTURE_H

#include "support/TempDir.h"
#include "support/TestArchiveWriter.h"
#include "zlcore/ZLFileSystem.h"
#include "zlcore/zl_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

// Each test runs with the file layer set up and the engine's working path in
// a fresh temporary folder; the process's own directory is put back after.
class FileSystemFixture : public ::testing::Test {
protected:

	TempDir         mTemp;
	std::string     mProcessDir;

	static std::string ProcessDir () {
		char buffer [ PATH_MAX ];
		return getcwd ( buffer, sizeof ( buffer )) ? buffer : "";
	}

	void SetUp () override {
		ASSERT_FALSE ( mTemp.Path ().empty ());
		mProcessDir = ProcessDir ();
		zl_init ();
		ASSERT_EQ ( zl_chdir ( mTemp.Path ().c_str ()), 0 );
	}

	void TearDown () override {
		ZLFileSystem::Get ().SetPathRemapCallback ( nullptr );
		zl_cleanup ();
		EXPECT_EQ ( chdir ( mProcessDir.c_str ()), 0 );
	}

	// Writes an archive into the temporary folder; answers its absolute path.
	std::string WriteArchive ( const std::string& name, const TestArchiveWriter& writer,
		TestArchiveWriter::Kind kind = TestArchiveWriter::ZIP ) {
		EXPECT_TRUE ( mTemp.Write ( name, writer.Build ( kind )));
		return mTemp.Path ( name );
	}

	// A named pipe nobody writes to: opening it for reading the plain way waits.
	bool MakeFifo ( const std::string& name ) {
		return mkfifo ( mTemp.Path ( name ).c_str (), 0600 ) == 0;
	}

	bool MakeSocket ( const std::string& name ) {
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		std::string path = mTemp.Path ( name );
		if ( path.size () >= sizeof ( address.sun_path )) return false;
		memcpy ( address.sun_path, path.c_str (), path.size () + 1 );
		int fd = socket ( AF_UNIX, SOCK_STREAM, 0 );
		bool made = fd >= 0 && bind ( fd, ( sockaddr* )&address, sizeof ( address )) == 0;
		if ( fd >= 0 ) close ( fd );
		return made;
	}

	// A device node taking and giving nothing, as /dev/null; only root may make one.
	bool MakeDevice ( const std::string& name ) {
		return mknod ( mTemp.Path ( name ).c_str (), S_IFCHR | 0600, makedev ( 1, 3 )) == 0;
	}

	bool MakeLink ( const std::string& name, const std::string& text ) {
		return symlink ( text.c_str (), mTemp.Path ( name ).c_str ()) == 0;
	}

	// A file of that many bytes that takes no room: the bytes are a hole.
	bool MakeSparse ( const std::string& name, u64 size ) {
		std::error_code error;
		if ( !mTemp.Write ( name, "" )) return false;
		std::filesystem::resize_file ( mTemp.Path ( name ), size, error );
		return !error;
	}

	std::string WorkingPath () {
		return ZLFileSystem::Get ().GetWorkingPath ();
	}

	// The whole content of a file read through the file layer.
	static std::string ReadAll ( const char* path ) {
		std::string bytes;
		ZLFile* file = zl_fopen ( path, "rb" );
		if ( !file ) return "<missing>";
		char buffer [ 1000 ];
		for ( size_t count; ( count = zl_fread ( buffer, 1, sizeof ( buffer ), file )) > 0; ) bytes.append ( buffer, count );
		zl_fclose ( file );
		return bytes;
	}
};

#endif
