/*
 * Checks an iterator that walks the entries of the current working directory and can pick out only
 * files or only directories. One test walks a folder inside a mounted archive, the other a real
 * folder on disk. Start must come before the first Next and begins the walk afresh each time;
 * running off the end or calling Finish leaves no current entry.
 */
#include "support/FileSystemFixture.h"
#include "uslscore/system/USDirectoryIterator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class USDirectoryIteratorTest : public FileSystemFixture {};

TEST_F ( USDirectoryIteratorTest, FiltersFilesAndDirectoriesByBareName ) {
	TestArchiveWriter writer;
	writer.AddFile ( "d/f1.txt", "1" ).AddFile ( "d/f2.txt", "2" ).AddDirectory ( "d/s1/" ).AddDirectory ( "d/s2/" );
	std::string archive = this->WriteArchive ( "pack.zip", writer );
	ASSERT_EQ ( zl_mount_virtual ( "data", archive.c_str ()), 0 );
	// The iterator is given no path, so changing into the folder is what selects it.
	ASSERT_EQ ( zl_chdir ( "data/d" ), 0 );

	USDirectoryIterator iterator;
	EXPECT_EQ ( iterator.Next (), nullptr );                 // not started
	iterator.Start ();
	std::vector < std::string > files;
	while ( const char* name = iterator.NextFile ()) {
		files.push_back ( name );
		EXPECT_STREQ ( iterator.Current (), name );
	}
	EXPECT_EQ ( iterator.Current (), nullptr );
	// Names come without the "d/" prefix, and entries of an archive folder come in the reverse of
	// the order they were added.
	EXPECT_EQ ( files, ( std::vector < std::string > { "f2.txt", "f1.txt" }));

	iterator.Start ();
	std::vector < std::string > dirs;
	while ( const char* name = iterator.NextDirectory ()) dirs.push_back ( name );
	EXPECT_EQ ( dirs, ( std::vector < std::string > { "s2", "s1" }));

	iterator.Start ();
	EXPECT_NE ( iterator.Next (), nullptr );
	iterator.Finish ();
	EXPECT_EQ ( iterator.Current (), nullptr );
	EXPECT_EQ ( iterator.Next (), nullptr );
}

TEST_F ( USDirectoryIteratorTest, RealDirectoriesIncludeDotEntries ) {
	ASSERT_TRUE ( mTemp.Write ( "file.txt", "f" ));
	ASSERT_TRUE ( mTemp.Write ( "sub/x", "x" ));

	USDirectoryIterator iterator;
	iterator.Start ();
	// A set, because the order in which a real directory lists its entries is not fixed.
	std::set < std::string > dirs;
	while ( const char* name = iterator.NextDirectory ()) dirs.insert ( name );
	// "." and ".." count as directories here, while the archive walk above shows neither. Code
	// that descends into each directory has to skip them.
	EXPECT_EQ ( dirs, ( std::set < std::string > { ".", "..", "sub" }));

	iterator.Start ();
	std::set < std::string > all;
	while ( const char* name = iterator.Next ()) all.insert ( name );
	EXPECT_EQ ( all, ( std::set < std::string > { ".", "..", "sub", "file.txt" }));
}

} // namespace
